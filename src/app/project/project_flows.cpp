#include "app/project_flows.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/autosave.h"
#include "app/document_commit.h"
#include "app/project_apply.h"
#include "app/pasted_store.h"
#include "app/project_capture.h"
#include "app/quit_confirm.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "persist/project_file.h"
#include "platform/text.h"

using ProjectSerializer::ProjectData;

namespace {

const std::vector<std::string> projectPatterns{"*.quorvel"};

bool pathExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(pathFromUtf8(path), error);
}

void queueAssetNotFound(OpenContext& context, const std::string& projectPath, const ProjectData& record) {
    OpenContext captured = context;
    auto project = std::make_shared<const ProjectData>(record);
    Prompt prompt;
    prompt.title = "Asset not found";
    prompt.message = record.assetPath;
    prompt.buttons.push_back({"Locate...", [captured, projectPath, project]() mutable {
                                  static const std::vector<std::string> patterns{
                                      "*.obj", "*.gltf", "*.glb", "*.fbx", "*.iqm", "*.vox",
                                      "*.png", "*.jpg",  "*.jpeg", "*.bmp", "*.tga", "*.gif"};
                                  const std::optional<std::string> chosen = openFileDialog(
                                      captured.state.fileDialogs, "Locate Asset", patterns, "3D Models & Images", false);
                                  if (!chosen || chosen->empty()) return;
                                  ProjectData moved = *project;
                                  moved.assetPath = *chosen;
                                  startProjectAssetLoad(captured, projectPath, moved, true, true, [](bool ok) {
                                      if (ok) removeAutosave();
                                  });
                              }});
    prompt.buttons.push_back({"Cancel", nullptr});
    prompt.defaultButton = 0;
    prompt.escapeButton = 1;
    enqueuePrompt(context.state, std::move(prompt));
}

}  // namespace

bool openProjectFile(OpenContext& context, const std::string& path) {
    AppState& state = context.state;
    if (state.cancelPendingLoad) state.cancelPendingLoad();
    OpenContext captured = context;
    if (!confirmDiscardChanges(state, [captured, path]() mutable { openProjectFile(captured, path); })) return false;
    loadProjectFile(context, path);
    return true;
}

bool openProjectWithDialog(OpenContext& context) {
    AppState& state = context.state;
    OpenContext captured = context;
    if (!confirmDiscardChanges(state, [captured]() mutable { openProjectWithDialog(captured); })) return false;
    const std::optional<std::string> chosen =
        openFileDialog(state.fileDialogs, "Open Project", projectPatterns, "Quorvel Projects", false);
    if (!chosen || chosen->empty()) return false;
    if (state.cancelPendingLoad) state.cancelPendingLoad();
    loadProjectFile(context, *chosen);
    return true;
}

void loadProjectFile(OpenContext& context, const std::string& path) {
    ProjectData record;
    std::string error;
    if (!ProjectSerializer::fromJson(path, record, &error)) {
        setStatus(context.state, error, StatusKind::Error);
        return;
    }
    if (!pathExists(record.assetPath)) {
        queueAssetNotFound(context, path, record);
        return;
    }
    startProjectAssetLoad(context, path, record, true, false, [](bool ok) {
        if (ok) removeAutosave();
    });
}

void startProjectAssetLoad(OpenContext& context, const std::string& projectPath, const ProjectData& record,
                           bool addToRecent, bool markDirty, std::function<void(bool ok)> continuation) {
    AppState* state = &context.state;
    loadProjectAsset(context, projectPath, record, addToRecent,
                     [state, markDirty, continuation](bool ok, const std::string& error) {
                         if (!ok) setStatus(*state, error, StatusKind::Error);
                         else if (markDirty) state->dirty = true;
                         if (continuation) continuation(ok);
                     });
}

bool openAssetWithDialog(OpenContext& context) {
    AppState& state = context.state;
    OpenContext captured = context;
    if (!confirmDiscardChanges(state, [captured]() mutable { openAssetWithDialog(captured); })) return false;
    const std::string chosen = showOpenDialog(state);
    if (chosen.empty()) return false;
    state.skipConfirmOnce = true;
    return openAssetFile(context, chosen, nullptr);
}

bool saveProject(AppState& state, const std::string& path) {
    if (path.empty()) return false;
    if (state.finishProcessing) state.finishProcessing();
    // A pasted image lives in the user-data folder, which prunes itself: the
    // project refers to a copy beside it instead.
    state.currentFilePath = PastedStore::keepPastedImageWithProject(PastedStore::storeFolder(), state.currentFilePath, path);
    if (!ProjectSerializer::writeFile(state, path)) {
        setStatus(state, formatText("Could not save project: %s", displayName(path).c_str()), StatusKind::Error);
        return false;
    }
    state.projectPath = path;
    state.dirty = false;
    state.cleanSignature = ProjectSerializer::changeSignature(state);
    if (state.recentFilesRef) {
        addRecentFile(*state.recentFilesRef, path);
        saveRecentFiles(*state.recentFilesRef, AppPaths::recentFilesPath());
    }
    removeAutosave();
    setStatusWithFolder(state, formatText("Saved %s", displayName(path).c_str()), path);
    return true;
}

bool saveProjectAs(AppState& state) {
    std::string proposal = "project.quorvel";
    if (!state.projectPath.empty()) proposal = state.projectPath;
    else if (!state.documentName.empty()) proposal = state.documentName + ".quorvel";
    const std::optional<std::string> chosen =
        saveFileDialog(state.fileDialogs, "Save Project As", proposal, projectPatterns, "Quorvel Projects");
    if (!chosen || chosen->empty()) return false;
    std::string path = *chosen;
    if (lowerExtension(path) != ".quorvel") path += ".quorvel";
    return saveProject(state, path);
}

bool saveCurrentProject(AppState& state) {
    return state.projectPath.empty() ? saveProjectAs(state) : saveProject(state, state.projectPath);
}

bool closeDocument(OpenContext& context) {
    AppState& state = context.state;
    if (state.cancelPendingLoad) state.cancelPendingLoad();
    OpenContext captured = context;
    if (!confirmDiscardChanges(state, [captured]() mutable { closeDocument(captured); })) return false;
    unloadCurrentAsset(state);
    context.undoHistory.undo.clear();
    context.undoHistory.redo.clear();
    ++state.generation;
    state.projectPath.clear();
    state.cleanSignature.clear();
    state.projectDocument.reset();
    state.keptTextureRecords = nullptr;
    state.frameRecipe.reset();
    state.dirty = false;
    removeAutosave();
    setStatus(state, "", StatusKind::Info);
    return true;
}
