// Projects on the open document: the change signature, applying a project
// (twice, with a record that matches nothing), the open, save and close
// flows with their questions and dialogs, and the autosave ticks.
#include <gtest/gtest.h>

#include "app/autosave.h"
#include "app/document_commit.h"
#include "app/open_files.h"
#include "app/project_apply.h"
#include "app/project_capture.h"
#include "app/project_flows.h"
#include "app/undo_commands.h"
#include "fake_texture_gpu.h"
#include "io/app_paths.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "persist/autosave_files.h"
#include "persist/project_file.h"
#include "platform/process_state.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

// An application's document road without a window: loads run at once, the
// GPU is a fake, dialogs are answered by `dialogAnswers` in turn.
struct ProjectRoad {
    AppState state;
    std::string lastLoadError;
    UndoHistory undo;
    RecentFiles recent;
    PaletteLibrary library;
    FakeTextureGpu gpu;
    OpenContext context{state, lastLoadError, undo, recent, library};
    TempFolder temp;
    std::vector<FileDialogRequest> dialogs;
    std::vector<std::optional<std::string>> dialogAnswers;

    ProjectRoad() {
        state.gpu = gpu.gpu();
        state.recentFilesRef = &recent;
        state.projectSignature = [this] { return ProjectSerializer::changeSignature(state); };
        state.saveDocument = [this] { return saveCurrentProject(state); };
        state.fileDialogs.run = [this](const FileDialogRequest& request) -> std::optional<std::string> {
            dialogs.push_back(request);
            if (dialogAnswers.empty()) return std::nullopt;
            std::optional<std::string> answer = dialogAnswers.front();
            dialogAnswers.erase(dialogAnswers.begin());
            return answer;
        };
    }
    ~ProjectRoad() {
        removeAutosave();
        unloadCurrentAsset(state);
    }
    std::string image(const std::string& name) {
        const std::string path = (temp / name).string();
        EXPECT_TRUE(savePng(TestImages::pattern(16, 12).image, path));
        return path;
    }
    void open(const std::string& path) {
        ASSERT_TRUE(openAssetFile(context, path, nullptr));
        ASSERT_EQ(state.currentFilePath, path);
    }
    TextureEntry& first() { return *state.textures.at(0); }
};

struct SignatureCase {
    const char* what;
    std::function<void(ProjectRoad&)> change;
    bool changesSignature;
};

TEST(ProjectsTest, TheSignatureFollowsSettingsOnly) {
    const std::vector<SignatureCase> cases = {
        {"another texture selected", [](ProjectRoad& r) { r.state.activeTexture = 1; }, false},
        {"palette library reordered behind an id",
         [](ProjectRoad& r) { r.first().paletteIndex = 9; }, false},
        {"a project file somewhere", [](ProjectRoad& r) { r.state.projectPath = "/else/where.quorvel"; }, false},
        {"pixel size", [](ProjectRoad& r) { r.first().settings.pixelSize += 3; }, true},
        {"export scale", [](ProjectRoad& r) { r.state.exportScale = 4; }, true},
        {"mask path", [](ProjectRoad& r) { r.first().maskPath = "/m.png"; }, true},
        {"palette id", [](ProjectRoad& r) { r.first().paletteId = "other"; }, true},
        {"retro preview", [](ProjectRoad& r) { r.state.retroPreview.fog = true; }, true},
        {"export flag", [](ProjectRoad& r) { r.first().exportEnabled = false; }, true},
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectRoad road;
        road.open(road.image("brick.png"));
        road.first().paletteId = "pico-8";
        auto second = std::make_unique<TextureEntry>();
        second->name = "second";
        road.state.textures.push_back(std::move(second));
        road.state.activeTexture = 0;
        const std::string before = ProjectSerializer::changeSignature(road.state);
        c.change(road);
        EXPECT_EQ(ProjectSerializer::changeSignature(road.state) != before, c.changesSignature);
    }
}

TEST(ProjectsTest, UndoingBackToTheSavedStateIsClean) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    ASSERT_TRUE(saveProject(road.state, (road.temp / "brick.quorvel").string()));
    EXPECT_FALSE(road.state.dirty);
    const int saved = road.first().settings.pixelSize;
    road.first().settings.pixelSize = saved + 2;
    refreshDirtyFlag(road.state);
    EXPECT_TRUE(road.state.dirty);
    road.first().settings.pixelSize = saved;
    refreshDirtyFlag(road.state);
    EXPECT_FALSE(road.state.dirty);
}

ProjectSerializer::ProjectData recordFor(ProjectRoad& road) {
    ProjectSerializer::ProjectData project = ProjectSerializer::capture(road.state);
    SourceEdit turn;
    turn.op = SourceEditOp::Rotate;
    turn.quarterTurns = 1;
    project.textures.at(0).edits = {turn};
    project.textures.at(0).settings.pixelSize = 9;
    ProjectSerializer::ProjectTextureRecord stray;
    stray.key = "material:4:map:2:name:Hull";
    stray.name = "Hull";
    stray.materialIndex = 4;
    stray.mapType = 2;
    project.textures.push_back(stray);
    return project;
}

TEST(ProjectsTest, ApplyingTwiceDoesNotDoubleTheEditsAndKeepsStrayRecords) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    const ProjectSerializer::ProjectData project = recordFor(road);
    applyLoadedProject(road.state, project, road.library);
    applyLoadedProject(road.state, project, road.library);
    ASSERT_EQ(road.first().sourceEdits.size(), 1u);
    EXPECT_EQ(road.first().source.image.width, 12);  // turned once
    EXPECT_EQ(road.first().settings.pixelSize, 9);

    // The record for a map this asset lacks is saved back, not dropped.
    const std::string path = (road.temp / "brick.quorvel").string();
    ASSERT_TRUE(saveProject(road.state, path));
    const nlohmann::json saved = nlohmann::json::parse(TestSupport::readBytes(path));
    ASSERT_EQ(saved["textures"].size(), 2u);
    EXPECT_EQ(saved["textures"][1]["key"], "material:4:map:2:name:Hull");
}

TEST(ProjectsTest, AProjectOpensAppliedAndClean) {
    ProjectRoad road;
    const std::string image = road.image("brick.png");
    road.open(image);
    road.first().settings.pixelSize = 11;
    road.state.dirty = true;
    const std::string path = (road.temp / "brick.quorvel").string();
    ASSERT_TRUE(saveProject(road.state, path));
    closeDocument(road.context);
    EXPECT_TRUE(road.state.currentFilePath.empty());
    EXPECT_TRUE(road.state.projectPath.empty());

    ASSERT_TRUE(openProjectFile(road.context, path));
    EXPECT_EQ(road.state.currentFilePath, image);
    EXPECT_EQ(road.state.projectPath, path);
    EXPECT_EQ(road.first().settings.pixelSize, 11);
    EXPECT_FALSE(road.state.dirty);
    ASSERT_FALSE(road.recent.empty());
    EXPECT_EQ(road.recent.front(), path);
}

TEST(ProjectsTest, TwoOpensWhileDirtyAskOneQuestion) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    road.state.dirty = true;
    const std::string other = road.image("other.png");
    EXPECT_FALSE(openAssetFile(road.context, other, nullptr));
    EXPECT_FALSE(openAssetFile(road.context, other, nullptr));
    handleDroppedFiles(road.context, {other});
    EXPECT_EQ(road.state.prompts.size(), 1u);
    EXPECT_EQ(road.state.prompts.front().id, "discard");
}

TEST(ProjectsTest, SaveWithoutAProjectGoesThroughSaveAsWhoseCancelLeavesTheOpenUndone) {
    ProjectRoad road;
    const std::string first = road.image("brick.png");
    road.open(first);
    road.state.dirty = true;
    const std::string other = road.image("other.png");
    ASSERT_FALSE(openAssetFile(road.context, other, nullptr));
    road.dialogAnswers = {std::nullopt};
    ASSERT_TRUE(answerFrontPrompt(road.state, 0));  // "Save"
    ASSERT_EQ(road.dialogs.size(), 1u);
    EXPECT_EQ(road.dialogs[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(road.state.currentFilePath, first);
    EXPECT_TRUE(road.state.dirty);
    EXPECT_FALSE(road.state.skipConfirmOnce);

    // Saved this time: the open goes on.
    ASSERT_FALSE(openAssetFile(road.context, other, nullptr));
    road.dialogAnswers = {(road.temp / "mine").string()};
    ASSERT_TRUE(answerFrontPrompt(road.state, 0));
    EXPECT_TRUE(fs::exists(road.temp / "mine.quorvel"));
    EXPECT_EQ(road.state.currentFilePath, other);
}

struct SaveAsCase {
    const char* what;
    std::string documentName;
    std::string projectPath;
    std::string chosen;
    std::string proposedEnding;
    std::string savedName;
};

TEST(ProjectsTest, SaveAsProposesANameAndAddsTheExtensionOnlyWhenMissing) {
    const std::vector<SaveAsCase> cases = {
        {"the opened file's name", "(as opened)", "", "a", "model.quorvel", "a.quorvel"},
        {"a document name without extension", "model", "", "a", "model.quorvel", "a.quorvel"},
        {"the open project", "model", "PROJECT", "b.quorvel", "keep.quorvel", "b.quorvel"},
        {"extension in capitals kept", "model", "", "Scene.QUORVEL", "model.quorvel", "Scene.QUORVEL"},
        {"nothing names it", "", "", "c", "project.quorvel", "c.quorvel"},
    };
    for (const SaveAsCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectRoad road;
        road.open(road.image("model.png"));
        if (c.documentName != "(as opened)") road.state.documentName = c.documentName;
        if (!c.projectPath.empty()) road.state.projectPath = (road.temp / "keep.quorvel").string();
        road.dialogAnswers = {(road.temp / c.chosen).string()};
        ASSERT_TRUE(saveProjectAs(road.state));
        ASSERT_EQ(road.dialogs.size(), 1u);
        const std::string& start = road.dialogs[0].startPath;
        ASSERT_GE(start.size(), c.proposedEnding.size());
        EXPECT_EQ(start.substr(start.size() - c.proposedEnding.size()), c.proposedEnding);
        EXPECT_EQ(road.state.projectPath, (road.temp / c.savedName).string());
        EXPECT_TRUE(fs::exists(road.temp / c.savedName));
    }
}

TEST(ProjectsTest, AFailedSaveKeepsTheStateAndSaysSo) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    road.state.dirty = true;
    ProcessState::Scoped hook(&SafeFileFaults::setHook, [](SafeFileFaults::Step step, const fs::path&) {
        return step == SafeFileFaults::Step::Replace;
    });
    EXPECT_FALSE(saveProject(road.state, (road.temp / "brick.quorvel").string()));
    EXPECT_EQ(road.state.status.text, "Could not save project: brick.quorvel");
    EXPECT_TRUE(road.state.dirty);
    EXPECT_TRUE(road.state.projectPath.empty());
    EXPECT_EQ(road.state.status.kind, StatusKind::Error);
}

// The autosave project files written (their atomic replace steps).
struct WriteCounter {
    int autosaves = 0;
};

TEST(ProjectsTest, AnUnchangedDirtyDocumentIsAutosavedOnce) {
    ProjectRoad road;
    EXPECT_FALSE(autosaveTick(road.state));  // nothing open
    road.open(road.image("brick.png"));
    EXPECT_FALSE(autosaveTick(road.state));  // nothing unsaved
    road.state.dirty = true;
    auto counter = std::make_shared<WriteCounter>();
    ProcessState::Scoped hook(&SafeFileFaults::setHook,
                              [counter](SafeFileFaults::Step step, const fs::path& path) {
                                  if (step == SafeFileFaults::Step::Replace && path.extension() == ".quorvel")
                                      ++counter->autosaves;
                                  return false;
                              });
    AutosaveSchedule schedule;
    for (double now = 10.0; now < 60.0; now += 0.5) updateAutosave(schedule, road.state, now);
    EXPECT_EQ(counter->autosaves, 1);
    const std::string base = Autosave::autosaveBasePath();
    EXPECT_TRUE(fs::exists(pathFromUtf8(base + ".quorvel")));
    EXPECT_TRUE(fs::exists(pathFromUtf8(base + ".json")));
    EXPECT_TRUE(Autosave::autosaveLock().lock.held());

    road.first().settings.pixelSize += 1;
    updateAutosave(schedule, road.state, 70.0);
    EXPECT_EQ(counter->autosaves, 2);

    // Saving removes it and lets the lock go.
    ASSERT_TRUE(saveProject(road.state, (road.temp / "brick.quorvel").string()));
    EXPECT_FALSE(fs::exists(pathFromUtf8(base + ".quorvel")));
    EXPECT_FALSE(Autosave::autosaveLock().lock.held());
}

TEST(ProjectsTest, TheFirstAutosaveFailureIsReportedOnce) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    road.state.dirty = true;
    ProcessState::Scoped hook(&SafeFileFaults::setHook, [](SafeFileFaults::Step step, const fs::path&) {
        return step == SafeFileFaults::Step::CreateTemp;
    });
    AutosaveSchedule schedule;
    updateAutosave(schedule, road.state, 10.0);
    EXPECT_EQ(road.state.status.kind, StatusKind::Warning);
    EXPECT_NE(road.state.status.text.find("Could not write the autosave"), std::string::npos);
    setStatus(road.state, "", StatusKind::Info);
    updateAutosave(schedule, road.state, 10.5);
    EXPECT_EQ(road.state.status.text, "");
}

}  // namespace
