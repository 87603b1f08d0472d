/*
 * Runs the document flows behind the File menu. A flow that could drop unsaved changes calls
 * confirmDiscardChanges with a continuation that calls the same function again, and goes on only
 * when it returns true. Opening a project reads the record with ProjectSerializer::fromJson,
 * checks that the asset exists, and loads it through startProjectAssetLoad, whose callback reports
 * failures. Saving writes through ProjectSerializer::writeFile and, only on success, records the
 * path, clears dirty and stores a fresh cleanSignature. Each lambda copies the OpenContext because
 * it runs later, from a prompt or a load callback.
 */
#include "app/project/project_flows.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/state/app_state.h"
#include "app/project/autosave.h"
#include "app/document/document_commit.h"
#include "app/project/project_apply.h"
#include "app/document/pasted_store.h"
#include "app/project/project_capture.h"
#include "app/document/quit_confirm.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "persist/project_file.h"
#include "platform/text.h"

using ProjectSerializer::ProjectData;

namespace {

// File filter shared by the Open Project and Save Project As dialogs.
const std::vector<std::string> projectPatterns{"*.quorvel"};

// The error_code overload keeps a filesystem error from throwing, and such a path counts as
// missing. The UTF-8 string is converted to a native path first.
bool pathExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(pathFromUtf8(path), error);
}

// Queues a prompt whose message is the missing asset path. Locate is the default: a picked file
// replaces assetPath in a copy of the record, and the load runs with markDirty true, so the
// project that now points elsewhere needs saving. Cancel, also the Escape answer, does nothing.
void queueAssetNotFound(OpenContext& context, const std::string& projectPath, const ProjectData& record) {
    OpenContext captured = context;
    // Held as a shared pointer to const so the button copies one record, and each Locate pick
    // starts again from the record as it was read.
    auto project = std::make_shared<const ProjectData>(record);
    Prompt prompt;
    prompt.title = "Asset not found";
    prompt.message = record.assetPath;
    prompt.buttons.push_back({"Locate...", [captured, projectPath, project]() mutable {
                                  static const std::vector<std::string> patterns{
                                      "*.obj", "*.gltf", "*.glb", "*.fbx", "*.iqm", "*.vox",
                                      "*.png", "*.jpg",  "*.jpeg", "*.bmp", "*.tga", "*.gif"};
                                  const std::optional<std::string> chosen =
                                      openFileDialog(captured.state.services.fileDialogs, "Locate Asset", patterns,
                                                     "3D Models & Images", false);
                                  if (!chosen || chosen->empty()) return;
                                  ProjectData moved = *project;
                                  moved.assetPath = *chosen;
                                  startProjectAssetLoad(captured, projectPath, moved, true, true, [](bool ok) {
                                      if (ok) removeAutosave();
                                  });
                              }});
    prompt.buttons.push_back({"Cancel", nullptr});
    prompt.defaultButton = 0;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(context.state.prompts, std::move(prompt));
}

}  // namespace

// The pending load is cancelled before the question, so it stays cancelled even if the answer is
// Cancel. The call repeated by the answer cancels again.
bool openProjectFile(OpenContext& context, const std::string& path) {
    AppState& state = context.state;
    if (state.services.cancelPendingLoad) state.services.cancelPendingLoad();
    OpenContext captured = context;
    if (!confirmDiscardChanges(state.document, state.prompts, state.requests, state.services,
                               [captured, path]() mutable { openProjectFile(captured, path); }))
        return false;
    loadProjectFile(context, path);
    return true;
}

// Asks before showing the dialog, and cancels a pending load only once a file is picked, so
// dismissing the dialog leaves a running load alone.
bool openProjectWithDialog(OpenContext& context) {
    AppState& state = context.state;
    OpenContext captured = context;
    if (!confirmDiscardChanges(state.document, state.prompts, state.requests, state.services,
                               [captured]() mutable { openProjectWithDialog(captured); }))
        return false;
    const std::optional<std::string> chosen =
        openFileDialog(state.services.fileDialogs, "Open Project", projectPatterns, "Quorvel Projects", false);
    if (!chosen || chosen->empty()) return false;
    if (state.services.cancelPendingLoad) state.services.cancelPendingLoad();
    loadProjectFile(context, *chosen);
    return true;
}

// A read error's text goes to the status line unchanged. A missing asset leads to the Locate
// prompt. Otherwise the asset loads without marking the document dirty, and a successful load
// removes the autosave.
void loadProjectFile(OpenContext& context, const std::string& path) {
    ProjectData record;
    std::string error;
    if (!ProjectSerializer::fromJson(path, record, &error)) {
        setStatus(context.state.status, error, StatusKind::Error);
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

// The callback keeps a raw pointer to the AppState, not the context. The continuation runs after
// the status or dirty update with the same ok, on failure as well as on success; an empty
// continuation is skipped.
void startProjectAssetLoad(OpenContext& context, const std::string& projectPath, const ProjectData& record,
                           bool addToRecent, bool markDirty, std::function<void(bool ok)> continuation) {
    AppState* state = &context.state;
    loadProjectAsset(context, projectPath, record, addToRecent,
                     [state, markDirty, continuation](bool ok, const std::string& error) {
                         if (!ok) setStatus(state->status, error, StatusKind::Error);
                         else if (markDirty) state->document.dirty = true;
                         if (continuation) continuation(ok);
                     });
}

bool openAssetFile(OpenContext& context, const std::string& path, std::shared_ptr<const FrameRecipe> frames) {
    AppState& state = context.state;
    // Cancels only a load whose progress overlay is active and modal; the open itself later
    // cancels any pending load.
    const auto cancelModalLoad = [&state] {
        if (state.progressOverlay.active && state.progressOverlay.modal && state.services.cancelPendingLoad)
            state.services.cancelPendingLoad();
    };
    cancelModalLoad();
    OpenContext captured = context;
    // The third argument is true only when no frame recipe is given. A successful open removes the
    // autosave, and a failed one puts its message on the status line as an error.
    const auto open = [captured, path, frames]() mutable {
        AppState& target = captured.state;
        if (target.services.cancelPendingLoad) target.services.cancelPendingLoad();
        openWithCallback(
            captured, path, !frames,
            [&target](bool ok, const std::string& message) {
                if (ok) removeAutosave();
                else setStatus(target.status, message, StatusKind::Error);
            },
            frames);
    };
    // The answer repeats the whole open, so its pass is spent by the repeated
    // question and never left for a later one.
    if (!confirmDiscardChanges(state.document, state.prompts, state.requests, state.services, [captured, path, frames]() mutable { openAssetFile(captured, path, frames); }))
        return false;
    // `open` is a const lambda declared mutable, so it cannot be called directly; a copy has to be
    // called instead.
    auto openNow = open;
    openNow();
    return true;
}

// An empty path returns false and sets no status. Processing is finished and the pasted image
// relocated before writeFile, so the file holds both. The signature is taken from the same state
// after a successful write, so later change checks compare against what was written.
bool saveProject(AppState& state, const std::string& path) {
    if (path.empty()) return false;
    if (state.services.finishProcessing) state.services.finishProcessing();
    // A pasted image lives in the user-data folder, which prunes itself: the
    // project refers to a copy beside it instead.
    state.document.filePath =
        PastedStore::keepPastedImageWithProject(PastedStore::storeFolder(), state.document.filePath, path);
    if (const WriteResult written =
            ProjectSerializer::writeFile(state.document, documentSettingsRefs(state), state.projectFile, path);
        !written) {
        // writeFailureOr uses the failure's own text when it has one, else this message with the
        // file's display name.
        setStatus(state.status,
                  writeFailureOr(written, formatText("Could not save project: %s", displayName(path).c_str())),
                  StatusKind::Error);
        return false;
    }
    state.document.projectPath = path;
    state.document.dirty = false;
    state.document.cleanSignature =
        ProjectSerializer::changeSignature(state.document, documentSettingsRefs(state));
    if (state.recentFilesRef) {
        rememberRecentFile(*state.recentFilesRef, path, AppPaths::recentFilesPath());
    }
    removeAutosave();
    setStatusWithFolder(state.status, formatText("Saved %s", displayName(path).c_str()), path);
    return true;
}

// Example: a document named scan with no project proposes scan.quorvel. A chosen notes.txt is
// saved as notes.txt.quorvel, while NOTES.QUORVEL stays as it is because lowerExtension compares
// in lower case.
bool saveProjectAs(AppState& state) {
    std::string proposal = "project.quorvel";
    if (!state.document.projectPath.empty()) proposal = state.document.projectPath;
    else if (!state.document.name.empty()) proposal = state.document.name + ".quorvel";
    const std::optional<std::string> chosen =
        saveFileDialog(state.services.fileDialogs, "Save Project As", proposal, projectPatterns, "Quorvel Projects");
    if (!chosen || chosen->empty()) return false;
    std::string path = *chosen;
    if (lowerExtension(path) != ".quorvel") path += ".quorvel";
    return saveProject(state, path);
}

bool saveCurrentProject(AppState& state) {
    return state.document.projectPath.empty() ? saveProjectAs(state) : saveProject(state, state.document.projectPath);
}

// A confirmed close resets the document in full. Generation is incremented so it differs from the
// closed document's, and the project file record is replaced by an empty one, dropping merged
// unknown keys and unmatched texture records.
bool closeDocument(OpenContext& context) {
    AppState& state = context.state;
    if (state.services.cancelPendingLoad) state.services.cancelPendingLoad();
    OpenContext captured = context;
    if (!confirmDiscardChanges(state.document, state.prompts, state.requests, state.services,
                               [captured]() mutable { closeDocument(captured); }))
        return false;
    unloadCurrentAsset(state);
    context.undoHistory.undo.clear();
    context.undoHistory.redo.clear();
    ++state.document.generation;
    state.document.projectPath.clear();
    state.document.cleanSignature.clear();
    state.projectFile = ProjectSerializer::OpenProjectFile{};
    state.document.frameRecipe.reset();
    state.document.dirty = false;
    removeAutosave();
    setStatus(state.status, "", StatusKind::Info);
    return true;
}
