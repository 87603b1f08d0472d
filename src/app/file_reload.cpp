/*
 * Watches the open file on disk and reimports it. watchStep either serves a reload request or
 * checks the file's write time every 0.25 s; reloadCurrentFile then starts a quiet background
 * load. The load's completion calls reimport only while the document generation and path are
 * unchanged. reimport captures the document as project data, commits the new asset, and reapplies
 * the captured settings. It keeps counters, the active material and undo history when the texture
 * key list is unchanged. Failures pass the file's write time to FileWatch.
 */
#include "app/file_reload.h"

#include <algorithm>

#include "app/application.h"
#include "app/document/document_commit.h"
#include "app/document/file_watch.h"
#include "app/project/project_apply.h"
#include "app/project/project_capture.h"
#include "app/document/settings_operations.h"
#include "app/document/undo_commands.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "persist/project_data.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace FileReload {
namespace {

using ProjectSerializer::textureKey;

// One key per slot, with an empty key for null slots, so comparing two lists catches textures
// added, removed or reordered.
std::vector<std::string> textureKeys(const Document& document) {
    std::vector<std::string> keys;
    for (const auto& texture : document.textures) keys.push_back(texture ? textureKey(*texture) : std::string());
    return keys;
}

// Counters saved before the commit, so the new textures can be given values past them.
struct TextureCounters {
    int32_t uploads = 0;
    int32_t masks = 0;
    int32_t frame = 0;
};

// Records of the opened project that still match no texture stay for the
// next save, before those the new file leaves unmatched.
void keepEarlierRecords(nlohmann::json& keptRecords, const nlohmann::json& earlier) {
    // Example: earlier [a] and kept [b] become [a, b]. An empty or non-array earlier value leaves
    // the kept records unchanged.
    if (!earlier.is_array() || earlier.empty()) return;
    nlohmann::json merged = earlier;
    if (keptRecords.is_array())
        for (const nlohmann::json& record : keptRecords) merged.push_back(record);
    keptRecords = std::move(merged);
}

bool holdsImageEdit(const std::vector<UndoEntry>& steps) {
    // Compares pixel-buffer pointers: any record whose before and after source images differ
    // counts as an image edit.
    for (const UndoEntry& step : steps)
        for (const EditRecord& record : step.records)
            if (record.before.source.image.data != record.after.source.image.data) return true;
    return false;
}

}  // namespace

std::shared_ptr<const FrameRecipe> reloadRecipe(const Document& document) {
    const TextureEntry* active =
        document.activeTexture >= 0 && size_t(document.activeTexture) < document.textures.size()
            ? document.textures[size_t(document.activeTexture)].get()
            : nullptr;
    // A copy is returned only for an active texture with frames and a sprite-sheet or
    // file-sequence recipe.
    if (!active || !active->frames || !document.frameRecipe) return nullptr;
    const FrameRecipeKind kind = document.frameRecipe->kind;
    if (kind != FrameRecipeKind::SpriteSheet && kind != FrameRecipeKind::FileSequence) return nullptr;
    return std::make_shared<const FrameRecipe>(*document.frameRecipe);
}

void resetWatchBaseline(Application& app) {
    const std::string& path = app.state.document.filePath;
    uint64_t print = 0;
    if (!path.empty())
        print = app.loads.lastAssetPath == path && app.loads.lastAssetStamp != 0 ? app.loads.lastAssetStamp
                                                                                : FileWatch::fileFingerprint(path);
    FileWatch::resetBaseline(app.watch, path, print);
}

void trackCurrentFile(Application& app) {
    // Only a change of path does anything. A new non-empty path also becomes the file dialogs'
    // current folder.
    if (app.state.document.filePath == app.watch.watchedPath) return;
    app.watch.watchedPath = app.state.document.filePath;
    if (!app.watch.watchedPath.empty())
        app.state.services.fileDialogs.currentFileFolder =
            pathToUtf8(pathFromUtf8(app.watch.watchedPath).parent_path());
    resetWatchBaseline(app);
}

void watchStep(Application& app) {
    // No new reload is started while any load is pending, including a reload already under way.
    if (app.loads.pendingLoad) return;
    AppState& state = app.state;
    if (state.requests.reloadRequested) {
        state.requests.reloadRequested = false;
        reloadCurrentFile(app);
        return;
    }
    const double now = Clock::now();
    // With live reimport off, only an explicit request reloads. Checks are throttled to one per
    // 0.25 s.
    if (!state.liveReimport || state.document.filePath.empty() || now - app.watch.lastWatchCheck < 0.25) return;
    app.watch.lastWatchCheck = now;
    int64_t time = 0;
    if (!FileWatch::lastWriteTime(state.document.filePath, time)) return;
    const std::string path = state.document.filePath;
    // The fingerprint is passed as a callback, so it is computed only when decide asks for it.
    const auto step = FileWatch::decide(app.watch, time, [&] { return FileWatch::fileFingerprint(path); });
    if (step == FileWatch::WatchStep::Reload) reloadCurrentFile(app);
}

void reloadCurrentFile(Application& app) {
    AppState& state = app.state;
    if (state.document.filePath.empty()) return;
    const std::string path = state.document.filePath;
    int64_t time = FileWatch::unreadableTime;
    // A failed read still uses the unreadable marker, since lastWriteTime may have written to
    // time.
    if (!FileWatch::lastWriteTime(path, time)) time = FileWatch::unreadableTime;
    const int32_t generation = state.document.generation;
    AssetLoadRequest request;
    request.path = path;
    request.showProgress = false;
    request.frames = reloadRecipe(state.document);
    // A canceled load is reported to the watch like a failed one, with the same write time.
    request.onCanceled = [&app, time] { FileWatch::noteLoadFailed(app.watch, time); };
    request.onLoaded = [&app, path, generation, time](PreparedAsset& asset) {
        // The result is dropped if another document was opened or the document generation changed
        // during the load.
        if (app.state.document.generation != generation || app.state.document.filePath != path) return;
        if (!asset.error.empty()) {
            const std::string text = asset.message.empty() ? asset.error : asset.message;
            TraceLog::warning("Reimport failed: %s", text.c_str());
            setStatus(app.state.status, formatText("Reimport failed: %s", text.c_str()), StatusKind::Error);
            FileWatch::noteLoadFailed(app.watch, time);
            return;
        }
        reimport(app, asset, time);
    };
    startLoad(app.loads, state.progressOverlay, state.services, state.status, std::move(request));
}

void reimport(Application& app, PreparedAsset& asset, int64_t time) {
    AppState& state = app.state;
    // The document as a project would keep it; applied back onto the new
    // file below, so settings, palettes, masks and image edits survive.
    ProjectSerializer::ProjectData kept =
        ProjectSerializer::capture(state.document, documentSettingsRefs(state));
    const nlohmann::json keptRecords = state.projectFile.keptTextureRecords;
    const std::string projectPath = state.document.projectPath;
    const bool wasDirty = state.document.dirty;
    const std::string path = state.document.filePath;
    const int32_t activeMaterial = state.document.activeMaterialIndex;
    const std::vector<std::string> keys = textureKeys(state.document);
    std::vector<TextureCounters> counters;
    for (const auto& texture : state.document.textures)
        counters.push_back(texture ? TextureCounters{texture->textureGeneration, texture->maskGeneration,
                                                     texture->frameIndex}
                                   : TextureCounters{});

    // The running processing job is moved to the retired list and the job generation reset, since
    // the textures it works on are about to be replaced.
    if (app.jobs.currentJob.valid()) {
        app.jobs.retiredJobs.push_back(std::move(app.jobs.currentJob));
        app.jobs.jobGeneration = 0;
    }
    // Read before the commit for the warning at the end.
    const bool exportWaiting = !state.afterProcessingActions.empty();
    if (!commitPreparedAsset(app.lastLoadError, asset, state)) {
        const std::string reason = describeOpenFailure(path, app.lastLoadError);
        TraceLog::warning("Reimport failed: %s", reason.c_str());
        setStatus(state.status, formatText("Reimport failed: %s", reason.c_str()), StatusKind::Error);
        // On a failed commit, textures marked as mid-processing are queued again because their job
        // was just retired.
        for (auto& texture : state.document.textures)
            if (texture && texture->processing) {
                texture->processing = false;
                TextureRecords::queueProcessing(*texture);
            }
        FileWatch::noteCommitFailed(app.watch, time);
        return;
    }

    if (kept.colorsBaked) {
        state.document.colorsBaked = true;
        const ModelHooks& hooks = state.services.modelHooks;
        // The held bake is tried first, then a fresh bake. If neither succeeds, the flag is
        // cleared.
        if (!(hooks.bakeHeld && hooks.bakeHeld()) && !(hooks.bake && hooks.bake())) state.document.colorsBaked = false;
        kept.colorsBaked = state.document.colorsBaked;  // a failed bake is not tried twice
    }

    // The same keys in the same order mean each new texture sits in its old slot, so the per-slot
    // counters and frames can be carried over.
    const bool sameList = textureKeys(state.document) == keys;
    bool editsRemade = false;
    if (sameList) {
        editsRemade = holdsImageEdit(app.undoHistory.undo) || holdsImageEdit(app.undoHistory.redo);
        if (editsRemade) {
            app.undoHistory.undo.clear();
            app.undoHistory.redo.clear();
        }
        // New counts past the old ones, so views keyed on them draw again.
        for (size_t i = 0; i < state.document.textures.size(); ++i) {
            TextureEntry* texture = state.document.textures[i].get();
            if (!texture) continue;
            // Old count + 1 guarantees a change, even when the new asset's own counters start low.
            texture->textureGeneration = counters[i].uploads + 1;
            texture->maskGeneration = counters[i].masks + 1;
            if (texture->frames && !texture->frames->empty())
                showTextureFrame(state.document, state.services.gpuTextures, int(i),
                                 std::min(counters[i].frame, int(texture->frames->size()) - 1));
        }
    } else {
        resetHistoryForNewDocument(state.document, state.activePaletteIndex, state.requests, app.undoHistory);
    }
    // Every texture is queued for processing under its restored settings.
    for (auto& texture : state.document.textures)
        if (texture) TextureRecords::queueProcessing(*texture);
    const nlohmann::json stillKept = takeReturningRecords(state.document, keys, keptRecords, projectPath, kept);
    applyLoadedProject(state, kept, app.paletteLibrary);
    // Records returned by takeReturningRecords are placed ahead of whatever applyLoadedProject
    // left in the kept list.
    keepEarlierRecords(state.projectFile.keptTextureRecords, stillKept);
    if (sameList) state.document.activeMaterialIndex = activeMaterial;
    state.document.projectPath = projectPath;
    if (wasDirty) {
        state.document.dirty = true;
    } else {
        state.document.dirty = false;
        // The signature is recomputed so that a document that was clean before the reimport stays
        // clean after it.
        state.document.cleanSignature = ProjectSerializer::changeSignature(state.document, documentSettingsRefs(state));
    }
    // The baseline is reset after the reload, so the file just read is not seen as changed again.
    resetWatchBaseline(app);
    const std::string name = displayName(path);
    if (!sameList)
        setStatus(state.status, formatText("Reimported %s. The texture list changed, so undo history was cleared.", name.c_str()),
                  StatusKind::Success);
    else if (editsRemade)
        setStatus(state.status,
                  formatText("Reimported %s. Image edits were made again from the new file, so undo history was cleared.",
                             name.c_str()),
                  StatusKind::Success);
    else
        setStatus(state.status, formatText("Reimported %s.", name.c_str()), StatusKind::Success);
    // This warning replaces the success status set just above.
    if (exportWaiting)
        setStatus(state.status, formatText("Reimported %s. The waiting export was canceled, so export again.", name.c_str()),
                  StatusKind::Warning);
}

}  // namespace FileReload
