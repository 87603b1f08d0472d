// The Image Tools' background work: the live rip preview (one task at a
// time, cancelled when the request changes), commits of an edit (checked
// against the document when they come back), the PNG export on the export
// runner, the image opened only in this window, and the polls that apply
// their results on the user-interface thread.
#include <chrono>
#include <ctime>
#include <exception>

#include "app/project/project_flows.h"
#include "app/state/app_state.h"
#include "app/document/image_edits.h"
#include "app/document/open_files.h"
#include "app/document/pasted_references.h"
#include "app/document/pasted_store.h"
#include "app/jobs/background_export.h"
#include "core/source_transforms.h"
#include "core/warp_quad.h"
#include "io/file_types.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "tools/image_tools/rip_panel.h"

namespace {

// Polls without blocking; an empty future counts as not ready.
template <typename T>
bool ready(const std::future<T>& task) {
    return task.valid() && task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Runs the body on its own thread; when no thread can be started, at once.
template <typename Body>
auto startTask(Body body) -> std::future<decltype(body())> {
    // std::async reports a thread it cannot start by throwing std::system_error. The fallback then
    // runs the body on the calling thread and blocks it until the body finishes.
    try {
        return std::async(std::launch::async, body);
    } catch (const std::exception&) {
        std::promise<decltype(body())> done;
        done.set_value(body());
        return done.get_future();
    }
}

}  // namespace

// Only raises the flag that warpQuad checks; it neither waits for the task nor clears it.
void RipPanel::cancelPreview() {
    if (previewCancel) previewCancel->store(true);
}

// At most one warp runs. If the shown preview already matches, any running task is stale and is
// cancelled. If a task with another key is running, it is cancelled, and the new request can start
// only after applyPreview has collected the old future. Both must keep being called for previews
// to move on.
void RipPanel::requestPreview(const Source& source, const PreviewKey& key) {
    if (shownValid && shownKey == key) {
        if (previewTask.valid()) cancelPreview();
        return;
    }
    if (previewTask.valid()) {
        if (!(runningKey == key)) cancelPreview();
        return;
    }
    // Each task gets its own flag, so cancelling an old task never stops the next one.
    previewCancel = std::make_shared<std::atomic<bool>>(false);
    runningKey = key;
    // Keeps the image being warped on the panel until shutdown resets it.
    previewSource.image = source.image;
    previewSource.owner = source.owner;
    // Image, owner and key are captured by value, so the worker's inputs stay alive and fixed
    // while it runs.
    previewTask = startTask([image = source.image, owner = source.owner, key, cancel = previewCancel]() {
        PreviewResult result;
        result.key = key;
        result.image = warpQuad(image, RipRules::quadOf(key.corners), key.width, key.height, key.filter, cancel.get());
        return result;
    });
}

// A cancelled or failed warp returns an empty image and leaves shownKey alone. The future is now
// empty, so the next requestPreview starts over.
void RipPanel::applyPreview() {
    if (!ready(previewTask)) return;
    PreviewResult result = previewTask.get();
    previewCancel.reset();
    if (result.image.empty()) return;
    // Pixels are released once uploaded. shownValid depends on the texture having an id, not on
    // the upload hook's result.
    if (gpu.upload) gpu.upload(result.image.image, previewTexture);
    result.image.reset();
    shownKey = result.key;
    shownValid = previewTexture.id != 0;
}

// Stamps the document generation and source owner so applyCommit can refuse a result if the
// document changed meanwhile. Only ReplaceImage on a document texture carries the mask. The store
// folder and known references for OpenAsNew are read here on the UI thread, not by the worker.
void RipPanel::commit(const Document& document, const RecentFiles* recentFiles, const Source& source,
                      CommitRequest request) {
    request.generation = document.generation;
    request.owner = source.owner;
    SharedImage mask;
    if (request.mode == CommitMode::ReplaceImage && source.textureIndex >= 0) {
        const TextureEntry* entry = document.textures[static_cast<size_t>(source.textureIndex)].get();
        if (entry && isValidRgba8(entry->mask.image)) mask = entry->mask;
    }
    std::string folder;
    PastedStore::KnownReferences references;
    if (request.mode == CommitMode::OpenAsNew) {
        folder = PastedStore::storeFolder().string();
        references = PastedStore::knownReferences(document, recentFiles);
    }
    pendingCommit = request;
    commitTask = startTask([image = source.image, owner = source.owner, mask, edit = request.edit, mode = request.mode,
                            name = request.name, folder, references]() {
        CommitResult result;
        // An empty transform is returned as is; applyCommit reports it through applyImageEdit or,
        // for OpenAsNew, as an empty PNG.
        result.image = applyTransform(image, edit);
        if (result.image.empty()) return result;
        if (mode == CommitMode::ReplaceImage) {
            // The mask gets the same edit so it stays aligned with the new pixels.
            if (mask.owner) result.mask = applyTransform(mask.image, edit);
            return result;
        }
        // Every mode except ReplaceImage encodes a PNG, but only OpenAsNew saves one into the
        // store folder. The local time and the protected reference paths are passed to
        // savePastedImage.
        result.png = encodePngRgba(result.image.image);
        if (mode == CommitMode::OpenAsNew && !result.png.empty() && !folder.empty()) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            result.path = PastedStore::savePastedImage(pathFromUtf8(folder), result.png, name, ".png", local,
                                                       PastedStore::protectedPaths(references));
        }
        return result;
    });
}

// pendingCommit is moved out and cleared before anything else, so a later commit starts clean.
// OpenAsNew tells an encoding failure from a write failure, and on success opens the saved file
// like any asset.
void RipPanel::applyCommit(OpenContext& context) {
    if (!ready(commitTask)) return;
    AppState& state = context.state;
    CommitResult result = commitTask.get();
    CommitRequest request = std::move(pendingCommit);
    pendingCommit = CommitRequest{};
    if (request.mode == CommitMode::OpenAsNew) {
        result.image.reset();
        if (result.png.empty()) {
            setStatus(state.status, tr("Could not make the new image."), StatusKind::Error);
        } else if (result.path.empty()) {
            setStatus(state.status, tr("Could not write the new image."), StatusKind::Error);
        } else {
            openAssetFile(context, result.path, nullptr);
        }
        return;
    }
    const Document& document = state.document;
    const bool inRange = request.textureIndex >= 0 && static_cast<size_t>(request.textureIndex) < document.textures.size();
    const TextureEntry* entry = inRange ? document.textures[static_cast<size_t>(request.textureIndex)].get() : nullptr;
    // Any change in generation, an out-of-range index, or a different image owner means the result
    // no longer fits, so it is dropped with a warning.
    if (document.generation != request.generation || !entry || entry->source.owner != request.owner) {
        setStatus(state.status, tr("The image changed while that was running. Nothing changed."), StatusKind::Warning);
        return;
    }
    // The success message is set only when the edit applied and left no warning, so a warning from
    // applyImageEdit is not overwritten.
    if (applyImageEdit(
            state.document, state.services, state.status, context.undoHistory,
            {request.textureIndex, request.edit, std::move(result.image), std::move(result.mask), request.label}) &&
        state.status.kind != StatusKind::Warning)
        setStatus(state.status, request.message, StatusKind::Success);
}

// Refused while another export runs, and does nothing without a save dialog. The worker reports
// one unit of progress and counts it done even when it fails. The completion callback shows the
// size on success, or the worker's error or a generic one.
void RipPanel::exportPng(ExportRefs exports, const Source& source, const SourceEdit& edit) {
    if (BackgroundExport::refuseWhileRunning(exports.exportJob, exports.status)) return;
    const AppServices& services = exports.services;
    if (!services.exportSaveDialog) return;
    const std::string defaultName = RipRules::ripName(source.name) + ".png";
    std::string path = services.exportSaveDialog(tr("Export PNG"), defaultName, "*.png", tr("PNG Image"));
    if (path.empty()) return;
    path = RipRules::withPngExtension(path);
    const std::string shown = displayName(path);
    BackgroundExport::start(
        exports, formatText("Exporting %s", shown.c_str()), 1,
        [image = source.image, owner = source.owner, edit, path](BackgroundExport::Progress& progress) {
            BackgroundExport::Outcome outcome;
            OwnedImage result = applyTransform(image, edit);
            if (!result.empty()) {
                outcome.detail = std::to_string(result.width()) + " x " + std::to_string(result.height());
                const std::vector<uint8_t> bytes = encodePngRgba(result.image);
                // Drops the transformed pixels before writing, so only the PNG bytes stay in
                // memory.
                result.reset();
                // Cancellation is checked after encoding, so a cancel during encoding still skips
                // the write.
                if (!progress.cancel.load() && !bytes.empty()) {
                    if (const WriteResult written = writeFileAtomic(path, bytes)) outcome.written = 1;
                    else outcome.error = writeFailureText(written, "The image could not be written.");
                }
            }
            progress.done.fetch_add(1);
            return outcome;
        },
        [path, shown](StatusLine& statusLine, WindowRequests&, const BackgroundExport::Outcome& outcome) {
            if (outcome.written == 1)
                setStatusWithFolder(statusLine, formatText("Saved %s, %s", shown.c_str(), outcome.detail.c_str()), path);
            else
                setStatus(statusLine, outcome.error.empty() ? tr("The image could not be written.") : outcome.error,
                          StatusKind::Error);
        });
}

// One load at a time. The dialog runs on the calling thread; decoding runs on the worker. Only
// valid RGBA8 images are kept.
void RipPanel::openLocalImage(AppServices& services) {
    if (localTask.valid() || !services.openFileDialog) return;
    const std::string path = services.openFileDialog(tr("Open Image"), {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tga"},
                                                           tr("Images"), false);
    if (path.empty()) return;
    localTask = startTask([path]() {
        LocalResult result;
        result.name = displayName(path);
        auto image = std::make_shared<SharedImage>();
        if (loadSharedImage(*image, path) && isValidRgba8(image->image)) result.image = image;
        return result;
    });
}

// On any failure the previous local image, name and mode stay. localImage is replaced only after
// the upload succeeds.
void RipPanel::applyLocalImage(StatusLine& status) {
    if (!ready(localTask)) return;
    LocalResult result = localTask.get();
    if (!result.image) {
        setStatus(status, formatText("%s is damaged, too large, or not a supported image.", result.name.c_str()),
                  StatusKind::Error);
        return;
    }
    if (!gpu.upload || !gpu.upload(result.image->image, localTexture)) {
        setStatus(status, tr("The graphics card could not hold that image."), StatusKind::Error);
        return;
    }
    localImage = *result.image;
    localName = result.name;
    useLocal = true;
}

// True while any of the three tasks still holds a future, including a finished one that has not
// been collected yet.
bool RipPanel::busy() const { return previewTask.valid() || commitTask.valid() || localTask.valid(); }

// The preview is cancelled first so waiting on it is short; each get() blocks until its task ends.
// Commit results are thrown away. Textures are unloaded only when an unload hook exists, but the
// handles are cleared either way.
void RipPanel::shutdown() {
    cancelPreview();
    if (previewTask.valid()) previewTask.get();
    if (commitTask.valid()) commitTask.get();
    if (localTask.valid()) localTask.get();
    previewCancel.reset();
    pendingCommit = CommitRequest{};
    if (gpu.unload) {
        gpu.unload(previewTexture);
        gpu.unload(localTexture);
        gpu.unload(checker);
    }
    previewTexture = Texture2D{};
    localTexture = Texture2D{};
    checker = Texture2D{};
    shownValid = false;
    resetSharedImage(localImage);
    resetSharedImage(previewSource);
}
