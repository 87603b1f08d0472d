/*
 * Copies images to and pastes images from the system clipboard, each as at most one background
 * task held in a file-scope future. Paste reads PNG bytes, rejects oversized images from the
 * header alone, and saves the rest into the pasted-image folder. Copy waits for processing through
 * runWhenProcessed, then encodes the chosen image as PNG and writes it. pollClipboardTasks
 * collects finished results each frame, reports them on the status line and opens a pasted file.
 * waitForTasks blocks on both tasks and drops them.
 */
#include "app/input/clipboard_actions.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>

#include "app/state/app_state.h"
#include "app/jobs/deferred_actions.h"
#include "app/jobs/failed_results.h"
#include "app/project/project_flows.h"
#include "app/document/pasted_store.h"
#include "gpu/clipboard_image.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace ClipboardActions {
namespace {

// A valid future means a task is running. get() in pollClipboardTasks, or waitForTasks, makes it
// invalid again.
std::future<PasteOutcome> pasteTask;
std::future<std::string> copyTask;
// Set on the user-interface thread before the copy starts and shown when its result arrives. Only
// one copy runs at a time.
std::string copySuccessText;

bool ready(const std::future<PasteOutcome>& f) {
    // A zero wait checks for a result without blocking the frame.
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
bool ready(const std::future<std::string>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

uint32_t bigEndian(const std::vector<uint8_t>& b, size_t at) {
    // Reads four bytes as a big-endian number. The caller checks that at + 4 fits.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

// The image the copy puts on the clipboard: one pixel per cell, or the
// processed image at the source's size.
SharedImage copyImage(const ExportOptions& exportOptions, const TextureEntry& texture) {
    // With the Native size choice, the cells image is used when it has pixels. Otherwise the
    // processed image is used, or the source image if that is empty.
    if (exportOptions.size == ExportSize::Native && texture.processed.cells.image.data) return texture.processed.cells;
    return texture.processed.image.image.data ? texture.processed.image : texture.source;
}

void startClipboardCopy(const Document& document, const ExportOptions& exportOptions, StatusLine& status) {
    const TextureEntry* texture = activeTextureEntry(document);
    // A copy requested while another is running does nothing.
    if (!texture || copyRunning()) return;
    if (FailedResults::failed(*texture)) {
        setStatus(status,
                  formatText("Nothing copied. The last processing of %s failed: %s", texture->name.c_str(),
                             texture->processingFailure.c_str()),
                  StatusKind::Warning);
        return;
    }
    const SharedImage image = copyImage(exportOptions, *texture);
    if (!isValidRgba8(image.image)) {
        setStatus(status, tr("Could not encode the image."), StatusKind::Error);
        return;
    }
    copySuccessText = formatText("Copied %d x %d to the clipboard.", image.image.width, image.image.height);
    try {
        // The shared owner keeps the pixels alive whatever the texture does.
        copyTask = std::async(std::launch::async, [image]() -> std::string {
            std::vector<uint8_t> png = encodePngRgba(image.image);
            if (png.empty()) return tr("Could not encode the image.");
            if (!ClipboardImage::writePng(std::move(png)))
                return tr("Could not write to the clipboard. Another program may be holding it.");
            return {};
        });
    } catch (...) {
        setStatus(status, tr("Could not write to the clipboard. Try again."), StatusKind::Error);
    }
}

}  // namespace

bool pngHeaderSize(const std::vector<uint8_t>& png, int& width, int& height) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover the 8-byte signature, the first chunk's length and type, and the width and
    // height at offsets 16 and 20. The chunk length and checksum are not checked.
    if (png.size() < 24 || !std::equal(signature, signature + 8, png.begin())) return false;
    if (png[12] != 'I' || png[13] != 'H' || png[14] != 'D' || png[15] != 'R') return false;
    const uint32_t w = bigEndian(png, 16), h = bigEndian(png, 20);
    // Sizes above the largest int are refused so the casts below keep their value.
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

PasteOutcome storeOfferedPng(const std::optional<std::vector<uint8_t>>& offered, const std::string& folder,
                             const PastedStore::KnownReferences& references) {
    PasteOutcome outcome;
    if (!offered) {
        outcome.error = tr("The clipboard has no image.");
        return outcome;
    }
    int width = 0, height = 0;
    if (!pngHeaderSize(*offered, width, height)) {
        outcome.error = tr("The clipboard image is damaged or not a supported type.");
        return outcome;
    }
    // Judged from the header: nothing is decoded or written for an image
    // the program would refuse.
    if (!ImageLimits::fits(width, height)) {
        outcome.width = width;
        outcome.height = height;
        return outcome;
    }
    // The local time is passed to savePastedImage for the saved file's name.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Paths referred to by the open document and recent files are passed to the save as paths to
    // keep.
    const std::set<std::filesystem::path> keep = PastedStore::protectedPaths(references);
    outcome.path = PastedStore::savePastedImage(pathFromUtf8(folder), *offered, "pasted", ".png", local, keep);
    if (outcome.path.empty()) outcome.error = tr("Could not save the pasted image.");
    return outcome;
}

bool pasteRunning() { return pasteTask.valid(); }
bool copyRunning() { return copyTask.valid(); }

void pasteFromClipboard(const Document& document, const RecentFiles* recentFiles, const PromptQueue& prompts,
                        StatusLine& status) {
    if (pasteRunning()) return;
    // While a question is open, paste is refused and the status asks for an answer first.
    if (!prompts.empty()) {
        setStatusUntilPromptsDone(status, tr("Answer the question first, then paste again."));
        return;
    }
    // The folder and references are gathered on the user-interface thread. The task captures
    // copies, so it never reads the document.
    const std::string folder = pathToUtf8(PastedStore::storeFolder());
    const PastedStore::KnownReferences references = PastedStore::knownReferences(document, recentFiles);
    try {
        pasteTask = std::async(std::launch::async, [folder, references] {
            return storeOfferedPng(ClipboardImage::readPng(), folder, references);
        });
    } catch (...) {
        setStatus(status, tr("Could not read the clipboard. Try again."), StatusKind::Error);
    }
}

void copyToClipboard(const Document& document, const ExportOptions& exportOptions,
                     std::vector<std::function<void()>>& afterProcessingActions, StatusLine& status) {
    if (copyRunning()) return;
    if (!activeTextureEntry(document)) {
        setStatus(status, tr("Nothing to copy. Open a file first."), StatusKind::Info);
        return;
    }
    // Captured by reference, so document, exportOptions and status must outlive the deferred
    // action.
    runWhenProcessed(document, afterProcessingActions, status, [&document, &exportOptions, &status] {
        startClipboardCopy(document, exportOptions, status);
    });
}

void pollClipboardTasks(OpenContext& context) {
    AppState& state = context.state;
    if (ready(pasteTask)) {
        // Checked in order: error, then too large, then a saved path. storeOfferedPng sets an
        // error whenever it saves no path.
        const PasteOutcome outcome = pasteTask.get();
        if (!outcome.error.empty()) {
            setStatus(state.status, outcome.error, StatusKind::Warning);
        } else if (outcome.width > 0) {
            setStatus(state.status,
                      formatText("The clipboard image is %d x %d. The limit is 16384 per side and 64 MP.",
                                 outcome.width, outcome.height),
                      StatusKind::Warning);
        } else if (!outcome.path.empty()) {
            // The status is cleared before opening, so opening the file can set its own message.
            setStatus(state.status, std::string(), StatusKind::Info);
            openAssetFile(context, outcome.path, nullptr);
        }
    }
    if (ready(copyTask)) {
        const std::string message = copyTask.get();
        if (!message.empty()) setStatus(state.status, message, StatusKind::Error);
        else setStatus(state.status, copySuccessText, StatusKind::Success);
    }
}

void waitForTasks() {
    // Any unread result is discarded when both futures are reset.
    if (pasteTask.valid()) pasteTask.wait();
    if (copyTask.valid()) copyTask.wait();
    pasteTask = {};
    copyTask = {};
}

}  // namespace ClipboardActions
