#include "app/file_reload.h"

#include <algorithm>
#include <map>

#include "app/application.h"
#include "app/document_commit.h"
#include "app/file_watch.h"
#include "app/settings_operations.h"
#include "app/undo_commands.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "persist/project_data.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace FileReload {
namespace {

using ProjectSerializer::textureKey;

std::vector<std::string> textureKeys(const AppState& state) {
    std::vector<std::string> keys;
    for (const auto& texture : state.textures) keys.push_back(texture ? textureKey(*texture) : std::string());
    return keys;
}

bool holdsImageEdit(const std::vector<UndoEntry>& steps) {
    for (const UndoEntry& step : steps)
        for (const EditRecord& record : step.records)
            if (record.before.source.image.data != record.after.source.image.data) return true;
    return false;
}

}  // namespace

void resetWatchBaseline(Application& app) {
    const std::string& path = app.state.currentFilePath;
    uint64_t print = 0;
    if (!path.empty())
        print = app.loads.lastAssetPath == path && app.loads.lastAssetStamp != 0 ? app.loads.lastAssetStamp
                                                                                : FileWatch::fileFingerprint(path);
    FileWatch::resetBaseline(app.watch, path, print);
}

void trackCurrentFile(Application& app) {
    if (app.state.currentFilePath == app.watch.watchedPath) return;
    app.watch.watchedPath = app.state.currentFilePath;
    if (!app.watch.watchedPath.empty())
        app.state.fileDialogs.currentFileFolder = pathToUtf8(pathFromUtf8(app.watch.watchedPath).parent_path());
    resetWatchBaseline(app);
}

void watchStep(Application& app) {
    if (app.loads.pendingLoad) return;
    AppState& state = app.state;
    if (state.reloadRequested) {
        state.reloadRequested = false;
        reloadCurrentFile(app);
        return;
    }
    const double now = Clock::now();
    if (!state.liveReimport || state.currentFilePath.empty() || now - app.watch.lastWatchCheck < 0.25) return;
    app.watch.lastWatchCheck = now;
    int64_t time = 0;
    if (!FileWatch::lastWriteTime(state.currentFilePath, time)) return;
    const std::string path = state.currentFilePath;
    const auto step = FileWatch::decide(app.watch, time, [&] { return FileWatch::fileFingerprint(path); });
    if (step == FileWatch::WatchStep::Reload) reloadCurrentFile(app);
}

void reloadCurrentFile(Application& app) {
    AppState& state = app.state;
    if (state.currentFilePath.empty()) return;
    const std::string path = state.currentFilePath;
    int64_t time = FileWatch::unreadableTime;
    if (!FileWatch::lastWriteTime(path, time)) time = FileWatch::unreadableTime;
    const int32_t generation = state.generation;
    AssetLoadRequest request;
    request.path = path;
    request.showProgress = 0;
    request.onCanceled = [&app, time] { FileWatch::noteLoadFailed(app.watch, time); };
    request.onLoaded = [&app, path, generation, time](PreparedAsset& asset) {
        if (app.state.generation != generation || app.state.currentFilePath != path) return;
        if (!asset.error.empty()) {
            const std::string text = asset.message.empty() ? asset.error : asset.message;
            TraceLog::warning("Reimport failed: %s", text.c_str());
            setStatus(app.state, formatText("Reimport failed: %s", text.c_str()), StatusKind::Error);
            FileWatch::noteLoadFailed(app.watch, time);
            return;
        }
        reimport(app, asset, time);
    };
    startLoad(app.loads, state, std::move(request));
}

void reimport(Application& app, PreparedAsset& asset, int64_t time) {
    AppState& state = app.state;
    // What the new file must not lose: per texture its editable state, by key.
    std::map<std::string, EditSnapshot> kept;
    for (const auto& texture : state.textures)
        if (texture) kept.emplace(textureKey(*texture), makeEditSnapshot(*texture));
    const DocumentSettingsSnapshot documentSettings = captureDocumentSettings(state);
    const std::string projectPath = state.projectPath;
    const bool wasDirty = state.dirty;
    const std::string path = state.currentFilePath;
    const int32_t activeMaterial = state.activeMaterialIndex;
    const std::vector<std::string> keys = textureKeys(state);
    std::vector<int32_t> frameIndices;
    for (const auto& texture : state.textures) frameIndices.push_back(texture ? texture->frameIndex : 0);

    if (app.jobs.currentJob.valid()) {
        app.jobs.retiredJobs.push_back(std::move(app.jobs.currentJob));
        app.jobs.jobGeneration = 0;
    }
    const bool exportWaiting = !state.afterProcessingActions.empty();
    if (!commitPreparedAsset(app.lastLoadError, asset, state)) {
        const std::string reason = describeOpenFailure(path, app.lastLoadError);
        TraceLog::warning("Reimport failed: %s", reason.c_str());
        setStatus(state, formatText("Reimport failed: %s", reason.c_str()), StatusKind::Error);
        for (auto& texture : state.textures)
            if (texture && texture->processing) {
                texture->processing = false;
                texture->needsProcessing = true;
            }
        FileWatch::noteCommitFailed(app.watch, time);
        return;
    }

    const bool sameList = textureKeys(state) == keys;
    bool editsRemade = false;
    if (sameList) {
        editsRemade = holdsImageEdit(app.undoHistory.undo) || holdsImageEdit(app.undoHistory.redo);
        if (editsRemade) {
            app.undoHistory.undo.clear();
            app.undoHistory.redo.clear();
        }
        for (size_t i = 0; i < state.textures.size(); ++i) {
            if (!state.textures[i] || !state.textures[i]->frames) continue;
            const int count = static_cast<int>(state.textures[i]->frames->size());
            showTextureFrame(state, static_cast<int>(i), std::min(frameIndices[i], count - 1));
        }
    } else {
        resetHistoryForNewDocument(state, app.undoHistory);
    }
    // The kept settings go back onto the new pixels; the new file's image
    // stays, so a mask of another size is dropped rather than misapplied.
    for (size_t i = 0; i < state.textures.size(); ++i) {
        TextureEntry* texture = state.textures[i].get();
        if (!texture) continue;
        const auto found = kept.find(textureKey(*texture));
        if (found == kept.end()) continue;
        EditSnapshot snapshot = found->second;
        snapshot.source = texture->source;
        snapshot.loadedImage = texture->loadedImage;
        snapshot.frames = texture->frames;
        snapshot.frameIndex = texture->frameIndex;
        snapshot.sourceEdits = texture->sourceEdits;
        snapshot.autoPixelSize = texture->autoPixelSize;
        const bool maskFits = snapshot.mask.image.width == texture->source.image.width &&
                              snapshot.mask.image.height == texture->source.image.height;
        if (!maskFits) {
            snapshot.mask = SharedImage{};
            snapshot.maskPath.clear();
        }
        applyEditSnapshot(state, app.paletteLibrary, static_cast<int>(i), snapshot, false);
    }
    restoreDocumentSettings(documentSettings, state);
    for (auto& texture : state.textures)
        if (texture) texture->needsProcessing = true;
    if (sameList) state.activeMaterialIndex = activeMaterial;
    state.projectPath = projectPath;
    if (wasDirty) {
        state.dirty = true;
    } else {
        state.dirty = false;
        state.cleanSignature = state.projectSignature ? state.projectSignature() : std::string();
    }
    resetWatchBaseline(app);
    const std::string name = displayName(path);
    if (!sameList)
        setStatus(state, formatText("Reimported %s. The texture list changed, so undo history was cleared.", name.c_str()),
                  StatusKind::Success);
    else if (editsRemade)
        setStatus(state,
                  formatText("Reimported %s. Image edits were made again from the new file, so undo history was cleared.",
                             name.c_str()),
                  StatusKind::Success);
    else
        setStatus(state, formatText("Reimported %s.", name.c_str()), StatusKind::Success);
    if (exportWaiting)
        setStatus(state, formatText("Reimported %s. The waiting export was canceled, so export again.", name.c_str()),
                  StatusKind::Warning);
}

}  // namespace FileReload
