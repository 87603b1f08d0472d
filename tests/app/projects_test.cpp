// Projects on the open document: the change signature, applying a project
// (twice, with a record that matches nothing), the open, save and close
// flows with their questions and dialogs, and the autosave ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "app/application.h"
#include "app/project/autosave.h"
#include "app/document/document_commit.h"
#include "app/document/model_document.h"
#include "app/document/pasted_store.h"
#include "app/document/open_files.h"
#include "app/project/project_apply.h"
#include "app/project/project_capture.h"
#include "app/project/project_flows.h"
#include "app/shortcut_dispatch.h"
#include "app/document/undo_commands.h"
#include "fake_texture_gpu.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "persist/autosave_files.h"
#include "persist/project_file.h"
#include "platform/process_state.h"
#include "platform/text.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "app/open_by_type.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

// An application's document road without a window: loads run at once, the
// GPU is a fake, dialogs are answered by `dialogAnswers` in turn. The
// application is there for the menu's and the shortcuts' actions.
struct ProjectRoad {
    // The menu and shortcut actions take this application; every other member works on its
    // `state`.
    Application app;
    AppState& state = app.state;
    std::string lastLoadError;
    UndoHistory undo;
    RecentFiles recent;
    PaletteLibrary library;
    FakeTextureGpu gpu;
    // Members are built in declaration order, so `state`, `lastLoadError`, `undo`, `recent` and
    // `library` already exist when the context takes references to them here.
    OpenContext context{state, lastLoadError, undo, recent, library};
    // Each road writes its images and project files into its own folder, so two roads in one test
    // case (as in RecordsFindTheirTexturesOrAreNamed) do not share files.
    TempFolder temp;
    // Every request the file-dialog hook receives is kept here, so tests can check how many
    // dialogs ran and their kind, title and start path.
    std::vector<FileDialogRequest> dialogs;
    // Answers are handed out front first, one per dialog; `std::nullopt` plays a cancelled dialog.
    std::vector<std::optional<std::string>> dialogAnswers;

    ProjectRoad() {
        // Textures are uploaded through the fake GPU, so opening an image needs no window.
        state.services.gpu = gpu.gpu();
        state.recentFilesRef = &recent;
        // The dirty flag is judged against this signature: UndoingBackToTheSavedStateIsClean shows
        // that a value set back to its saved state makes the document clean again.
        state.services.projectSignature = [this] {
            return ProjectSerializer::changeSignature(state.document, documentSettingsRefs(state));
        };
        // The "Save" answer of the discard question reaches this service; with no project path it
        // goes on to a Save dialog, as SaveWithoutAProjectGoesThroughSaveAs shows.
        state.services.saveDocument = [this] { return saveCurrentProject(state); };
        state.services.fileDialogs.run = [this](const FileDialogRequest& request) -> std::optional<std::string> {
            dialogs.push_back(request);
            // With no answers queued, every further dialog acts as cancelled rather than failing
            // the test.
            if (dialogAnswers.empty()) return std::nullopt;
            std::optional<std::string> answer = dialogAnswers.front();
            // The answer is removed once used, so the next dialog in the same flow gets the next
            // queued answer.
            dialogAnswers.erase(dialogAnswers.begin());
            return answer;
        };
    }
    // Removing the autosave first waits for any write still on the worker
    // (RemovingTheAutosaveWaitsForTheWriteInFlight). This keeps the autosave files and lock from
    // carrying over into the next road or case.
    ~ProjectRoad() {
        removeAutosave();
        unloadCurrentAsset(state);
    }
    // Writes a 16×12 test pattern as a PNG and returns its path. The non-square size is what lets
    // a quarter turn be seen as a width of 12.
    std::string image(const std::string& name) {
        const std::string path = (temp / name).string();
        EXPECT_TRUE(savePng(TestImages::pattern(16, 12).image, path));
        return path;
    }
    // A fatal assertion here returns only from this helper, not from the test, so the calling test
    // goes on after a failed open.
    void open(const std::string& path) {
        ASSERT_TRUE(openAssetFile(context, path, nullptr));
        ASSERT_EQ(state.document.filePath, path);
    }
    // `at(0)` throws rather than reading past the end when the document has no textures.
    TextureEntry& first() { return *state.document.textures.at(0); }
    // One frame's autosave check at time `now`, as the main loop makes it.
    void updateAutosaveAt(AutosaveSchedule& schedule, double now) {
        updateAutosave(schedule, state.document, documentSettingsRefs(state), state.projectFile, state.status, now);
    }
};

// One row of the signature table: a mutation applied to a freshly opened road, and whether it must
// change the change signature.
struct SignatureCase {
    const char* what;
    std::function<void(ProjectRoad&)> change;
    bool changesSignature;
};

TEST(ProjectsTest, TheSignatureFollowsSettingsOnly) {
    // Selection, a palette index and where the project file lives must leave the signature alone.
    // Texture and export settings must change it.
    const std::vector<SignatureCase> cases = {
        {"another texture selected", [](ProjectRoad& r) { r.state.document.activeTexture = 1; }, false},
        {"palette library reordered behind an id",
         [](ProjectRoad& r) { r.first().edit.paletteIndex = 9; }, false},
        {"a project file somewhere", [](ProjectRoad& r) { r.state.document.projectPath = "/else/where.quorvel"; }, false},
        {"pixel size", [](ProjectRoad& r) { r.first().edit.settings.pixelSize += 3; }, true},
        {"export scale", [](ProjectRoad& r) { r.state.exportOptions.scale = 4; }, true},
        {"mask path", [](ProjectRoad& r) { r.first().maskPath = "/m.png"; }, true},
        {"palette id", [](ProjectRoad& r) { r.first().edit.paletteId = "other"; }, true},
        {"retro preview", [](ProjectRoad& r) { r.state.retroPreview.fog = true; }, true},
        {"export flag", [](ProjectRoad& r) { r.first().exportEnabled = false; }, true},
    };
    // Each case gets a fresh road, so one mutation never leaks into the next case's baseline.
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectRoad road;
        road.open(road.image("brick.png"));
        // The palette id starts from a known value, so the "palette id" case is a real change.
        road.first().edit.paletteId = "pico-8";
        // A second texture makes index 1 valid for the "another texture selected" case.
        auto second = std::make_unique<TextureEntry>();
        second->name = "second";
        road.state.document.textures.push_back(std::move(second));
        road.state.document.activeTexture = 0;
        const std::string before = ProjectSerializer::changeSignature(road.state.document,
                                                                      documentSettingsRefs(road.state));
        c.change(road);
        // The signature is compared before and after only for inequality; its format is never
        // looked at.
        EXPECT_EQ(ProjectSerializer::changeSignature(road.state.document, documentSettingsRefs(road.state)) != before,
                  c.changesSignature);
    }
}

TEST(ProjectsTest, UndoingBackToTheSavedStateIsClean) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    ASSERT_TRUE(saveProject(road.state, (road.temp / "brick.quorvel").string()));
    EXPECT_FALSE(road.state.document.dirty);
    // After the save, the signature of this value is the clean reference.
    const int saved = road.first().edit.settings.pixelSize;
    road.first().edit.settings.pixelSize = saved + 2;
    // Recomputes dirty from the signature; without this call the flag would keep its old value.
    refreshDirtyFlag(road.state.document, road.state.services);
    EXPECT_TRUE(road.state.document.dirty);
    // Going back to the saved value must clear dirty. The flag follows the settings' state, not a
    // count of edits made since the save.
    road.first().edit.settings.pixelSize = saved;
    refreshDirtyFlag(road.state.document, road.state.services);
    EXPECT_FALSE(road.state.document.dirty);
}

// Builds a project from the road's current document. It replaces the first record's edits with one
// quarter turn and sets pixel size 9, then adds a record for a material-4 Normal map that no
// single image has.
ProjectSerializer::ProjectData recordFor(ProjectRoad& road) {
    ProjectSerializer::ProjectData project = ProjectSerializer::capture(
        road.state.document, documentSettingsRefs(road.state));
    SourceEdit turn;
    turn.op = SourceEditOp::Rotate;
    turn.quarterTurns = 1;
    // Assigning the list, not appending, leaves exactly one edit, so a doubled apply would show as
    // two.
    project.textures.at(0).edits = {turn};
    project.textures.at(0).edit.settings.pixelSize = 9;
    // This record matches no texture of an image document; it is used to check that unmatched
    // records are kept and reported.
    ProjectSerializer::ProjectTextureRecord stray;
    stray.key = "material:4:map:2:name:Hull";
    stray.name = "Hull";
    stray.materialIndex = 4;
    stray.mapType = MapSlot::Normal;
    project.textures.push_back(stray);
    return project;
}

TEST(ProjectsTest, ApplyingTwiceDoesNotDoubleTheEditsAndKeepsStrayRecords) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    const ProjectSerializer::ProjectData project = recordFor(road);
    // The same project is applied twice to check that applying replaces the source edits rather
    // than stacking them.
    applyLoadedProject(road.state, project, road.library);
    applyLoadedProject(road.state, project, road.library);
    ASSERT_EQ(road.first().sourceEdits.size(), 1u);
    // The 16×12 pattern turned once is 12 wide. Two stacked turns would make a half turn and bring
    // the width back to 16.
    EXPECT_EQ(road.first().source.image.width, 12);  // turned once
    EXPECT_EQ(road.first().edit.settings.pixelSize, 9);

    // The record for a map this asset lacks is saved back, not dropped.
    const std::string path = (road.temp / "brick.quorvel").string();
    ASSERT_TRUE(saveProject(road.state, path));
    const nlohmann::json saved = nlohmann::json::parse(TestSupport::readBytes(path));
    // Two records come back: the image's own and the stray one kept from the applied project.
    ASSERT_EQ(saved["textures"].size(), 2u);
    // The stray record keeps its place after the image's record and its key unchanged.
    EXPECT_EQ(saved["textures"][1]["key"], "material:4:map:2:name:Hull");
}

// A project's records on a document opened from `imageName`: the project
// was saved on brick.png at pixel size 9; `stray` adds a record for a model's
// map this document lacks.
struct MatchCase {
    // Each case names the image the project is opened on and whether the stray record is in the
    // project.
    const char* what;
    const char* imageName;
    bool stray;
    bool applied;         // the image's record reached the image
    // An empty string means the status must stay empty; otherwise it is the exact warning text.
    const char* warning;  // empty: none
};

TEST(ProjectsTest, RecordsFindTheirTexturesOrAreNamed) {
    // With one record and one texture, a different file name still matches. Adding the stray
    // record leaves two records and one texture, and then neither record is taken as the image's.
    const MatchCase cases[] = {
        {"the image it was saved on", "brick.png", false, true, ""},
        {"one image, located under another name", "wall.png", false, true, ""},
        {"the image beside a stray record", "brick.png", true, true,
         "No texture matches the saved settings of Hull. They stay in the project file."},
        {"another name and a stray record: neither is the image's for sure", "wall.png", true, false,
         "No texture matches the saved settings of brick.png, Hull. They stay in the project file."},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // This road only produces the project; it is saved on brick.png as `recordFor` describes.
        ProjectRoad saved;
        saved.open(saved.image("brick.png"));
        ProjectSerializer::ProjectData project = recordFor(saved);
        // The stray record is the last one pushed by `recordFor`, so removing the back leaves only
        // the image's record.
        if (!c.stray) project.textures.pop_back();

        ProjectRoad road;
        road.open(road.image(c.imageName));
        // The opened default must differ from 9, or an applied record could not be told apart from
        // a skipped one.
        const int opened = road.first().edit.settings.pixelSize;
        ASSERT_NE(opened, 9);
        // The result runs parallel to `project.textures`: one entry per record, null where no
        // texture matched.
        const std::vector<TextureEntry*> matched = matchRecordsToTextures(road.state.document, project);
        ASSERT_EQ(matched.size(), project.textures.size());
        EXPECT_EQ(matched[0] == &road.first(), c.applied);
        // The stray record names a material this document lacks, so it never matches.
        if (c.stray) EXPECT_EQ(matched[1], nullptr);

        applyLoadedProject(road.state, project, road.library);
        // A record that did not reach the image leaves its opened default pixel size in place.
        EXPECT_EQ(road.first().edit.settings.pixelSize, c.applied ? 9 : opened);
        EXPECT_EQ(road.state.status.text, c.warning);
        // Only non-empty warnings are checked for the Warning kind.
        if (*c.warning) EXPECT_EQ(road.state.status.kind, StatusKind::Warning);
        // Each null in the match list stands for one record that must be held in
        // `keptTextureRecords` for the next save.
        const size_t unmatched = size_t(std::count(matched.begin(), matched.end(), nullptr));
        EXPECT_EQ(road.state.projectFile.keptTextureRecords.size(), unmatched);
    }
}

// Locate... in "Asset not found" with the image renamed: the project's one
// record used to match nothing, and the image opened at the defaults.
TEST(ProjectsTest, AnImageLocatedUnderAnotherNameKeepsTheProjectsSettings) {
    ProjectRoad road;
    const std::string photo = road.image("photo.png");
    road.open(photo);
    // The default must differ from 5, so the reopened value proves the record was applied.
    ASSERT_NE(road.first().edit.settings.pixelSize, 5);
    road.first().edit.settings.pixelSize = 5;
    const std::string path = (road.temp / "photo.quorvel").string();
    ASSERT_TRUE(saveProject(road.state, path));
    closeDocument(road.context);
    const std::string renamed = (road.temp / "holiday.png").string();
    // After the rename, the project's asset path points at nothing, so opening the project asks
    // where the image is.
    fs::rename(photo, renamed);

    // The open counts as started even though it stops at the "Asset not found" question.
    ASSERT_TRUE(openProjectFile(road.context, path));
    ASSERT_EQ(road.state.prompts.size(), 1u);
    ASSERT_EQ(road.state.prompts.front().title, "Asset not found");
    // Queued before the button runs, because Locate... asks for the file through the road's dialog
    // hook.
    road.dialogAnswers = {renamed};
    // The action is copied out before the prompts are cleared; clearing destroys the stored button
    // and its function.
    const std::function<void()> locate = road.state.prompts.front().buttons.at(0).action;
    road.state.prompts.clear();
    locate();

    EXPECT_EQ(road.state.document.filePath, renamed);
    EXPECT_EQ(road.first().edit.settings.pixelSize, 5);
    EXPECT_EQ(road.state.status.text, "");
    // The document now points at another file than the one the project records, so it must be
    // saved again.
    EXPECT_TRUE(road.state.document.dirty);  // the project now names another file
    ASSERT_TRUE(saveProject(road.state, path));
    const nlohmann::json written = nlohmann::json::parse(TestSupport::readBytes(path));
    ASSERT_EQ(written["textures"].size(), 1u) << written.dump();
    // The standalone image's key is rebuilt from the new file name when saving.
    EXPECT_EQ(written["textures"][0]["key"], "standalone:holiday.png");
}

// One row per assigned image: the material and map the record names, whether the file exists, the
// texture count expected afterwards and whether a warning is expected.
struct AssignedCase {
    const char* what;
    int32_t material;
    MapSlot mapType;
    bool fileExists;
    size_t texturesAfter;
    bool warned;
};

// A model whose one material "Body" has a diffuse texture only.
TEST(ProjectsTest, AssignedImagesGoToTheirMaterialMaps) {
    // The Albedo case reuses the existing diffuse texture, so the count stays 1. The Normal case
    // adds one, giving 2. Every warning case leaves the single diffuse texture.
    const std::vector<AssignedCase> cases = {
        {"the map's texture takes it", 0, MapSlot::Albedo, true, 1, false},
        {"an empty map gets a texture", 0, MapSlot::Normal, true, 2, false},
        {"a material the model lacks", 3, MapSlot::Albedo, true, 1, true},
        {"a map outside the material's", 0, MapSlot::Unnamed, true, 1, true},
        {"a file that is gone", 0, MapSlot::Normal, false, 1, true},
    };
    for (const AssignedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectRoad road;
        // One mesh uses material 0, which is the only material.
        auto model = std::make_shared<Models::Model>();
        model->materials.resize(1);
        model->meshes.resize(1);
        model->meshMaterial = {0};
        road.state.document.model = model;
        road.state.document.modelInfo.materialNames = {"Body"};
        road.state.document.modelLoaded = true;
        road.state.document.filePath = (road.temp / "ship.glb").string();
        auto diffuse = std::make_unique<TextureEntry>();
        diffuse->name = ModelDocument::textureName("Body", MapSlot::Albedo, false);
        diffuse->materialIndex = 0;
        // The entry's image view stays valid because `pixels.owner` shares ownership of the
        // `OwnedImage` it points into.
        auto owner = std::make_shared<OwnedImage>(copyAsRgba8(TestImages::solid(8, 8, Color{1, 2, 3, 255}).image));
        SharedImage pixels;
        pixels.image = owner->image;
        pixels.owner = owner;
        TextureRecords::replaceSource(*diffuse, pixels, nullptr);
        road.state.document.textures.push_back(std::move(diffuse));
        // Rows are built after the diffuse texture is in place, so row 0 starts out listing it.
        road.state.document.materialRows = ModelDocument::buildMaterialRows(*model, road.state.document.modelInfo, road.state.document.textures);

        const std::string assigned = (road.temp / "plates.png").string();
        // Written only where the case wants the file; its 24×20 size tells it apart from the 8×8
        // diffuse.
        if (c.fileExists) ASSERT_TRUE(savePng(TestImages::pattern(24, 20).image, assigned));
        ProjectSerializer::ProjectData project;
        project.assetPath = road.state.document.filePath;
        ProjectSerializer::ProjectTextureRecord record;
        record.name = ModelDocument::textureName("Body", c.mapType, false);
        // The key is built from the same material, map and name as the record's fields, so key and
        // fields agree.
        record.key = ProjectSerializer::textureKey(c.material, c.mapType, record.name);
        record.materialIndex = c.material;
        record.mapType = c.mapType;
        record.assignedPath = assigned;
        record.edit.settings.pixelSize = 5;
        project.textures.push_back(record);
        applyLoadedProject(road.state, project, road.library);

        ASSERT_EQ(road.state.document.textures.size(), c.texturesAfter);
        // In every warned case the status must be exactly the not-found text with the assigned
        // path; in the other cases it must be something else.
        EXPECT_EQ(road.state.status.text == "Image not found: " + assigned, c.warned) << road.state.status.text;
        if (c.warned) continue;
        // The back entry is the one that took the image: the sole diffuse for Albedo, or the newly
        // added texture for Normal.
        const TextureEntry& texture = *road.state.document.textures.back();
        EXPECT_EQ(texture.mapType, c.mapType);
        EXPECT_EQ(texture.assignedPath, assigned);
        EXPECT_EQ(texture.source.image.width, 24);
        // The pixel size of 5 shows that the record was matched to the texture it created, not
        // only that an image was loaded.
        EXPECT_EQ(texture.edit.settings.pixelSize, 5);  // the record found the texture it made
        // Material row 0 must list the texture's index, so the material actually uses the image.
        const std::vector<int32_t>& fed = road.state.document.materialRows.at(0).textureIndices;
        EXPECT_NE(std::find(fed.begin(), fed.end(), int32_t(road.state.document.textures.size() - 1)), fed.end());
    }
}

TEST(ProjectsTest, AProjectOpensAppliedAndClean) {
    ProjectRoad road;
    const std::string image = road.image("brick.png");
    road.open(image);
    road.first().edit.settings.pixelSize = 11;
    // Forced dirty so the test can show that reopening the saved project comes back clean.
    road.state.document.dirty = true;
    const std::string path = (road.temp / "brick.quorvel").string();
    ASSERT_TRUE(saveProject(road.state, path));
    // Closing clears both paths, so the reopen below must restore them from the file.
    closeDocument(road.context);
    EXPECT_TRUE(road.state.document.filePath.empty());
    EXPECT_TRUE(road.state.document.projectPath.empty());

    ASSERT_TRUE(openProjectFile(road.context, path));
    EXPECT_EQ(road.state.document.filePath, image);
    EXPECT_EQ(road.state.document.projectPath, path);
    EXPECT_EQ(road.first().edit.settings.pixelSize, 11);
    EXPECT_FALSE(road.state.document.dirty);
    // Opening a project puts the project path, not the image path, at the front of the recent
    // list.
    ASSERT_FALSE(road.recent.empty());
    EXPECT_EQ(road.recent.front(), path);
}

TEST(ProjectsTest, TwoOpensWhileDirtyAskOneQuestion) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    road.state.document.dirty = true;
    const std::string other = road.image("other.png");
    // Each open returns false because it waits on the unsaved-changes question instead of
    // replacing the document.
    EXPECT_FALSE(openAssetFile(road.context, other, nullptr));
    EXPECT_FALSE(openAssetFile(road.context, other, nullptr));
    handleDroppedFiles(road.context, {other});
    // Two opens and a drop still leave a single "discard" prompt; repeated requests do not stack
    // questions.
    EXPECT_EQ(road.state.prompts.size(), 1u);
    EXPECT_EQ(road.state.prompts.front().id, "discard");
}

// File > Open and its shortcut ask about unsaved changes only once the
// dialog's pick would replace the document: several images go to the Batch
// window and the document stays; a cancelled dialog asks nothing. The
// answer's "Don't save" opens the pick, and the next change is asked about
// again.
TEST(ProjectsTest, OpenWithTheDialogAsksOnlyWhenThePickReplacesTheDocument) {
    ProjectRoad road;
    const std::string brick = road.image("brick.png");
    road.open(brick);
    const std::string other = road.image("other.png");
    const std::string third = road.image("third photo.png");
    std::string answer;
    int dialogs = 0;
    // The stub reads `answer` by reference, so each call returns its current value, and it counts
    // how often the dialog ran.
    road.state.services.openFileDialog = [&](const std::string&, const std::vector<std::string>&, const std::string&,
                                             bool) {
        ++dialogs;
        return answer;
    };
    road.state.document.dirty = true;

    // Two paths joined by "|" stand for a multiple pick.
    answer = other + "|" + third;
    EXPECT_FALSE(openAssetWithDialog(road.context));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(road.state.prompts.empty());
    // A multiple pick is handed to the Batch window as a request, and the dirty document is not
    // replaced, so no question is asked.
    EXPECT_EQ(road.state.requests.batchInputsRequest, (std::vector<std::string>{other, third}));
    EXPECT_EQ(road.state.document.filePath, brick);
    EXPECT_TRUE(road.state.document.dirty);

    // An empty answer plays a cancelled dialog: nothing opens and nothing is asked.
    answer.clear();
    EXPECT_FALSE(openAssetWithDialog(road.context));
    EXPECT_TRUE(road.state.prompts.empty());

    answer = other;
    EXPECT_FALSE(openAssetWithDialog(road.context));
    EXPECT_EQ(dialogs, 3);
    // A single pick would replace the dirty document, so the question appears after the dialog.
    ASSERT_EQ(road.state.prompts.size(), 1u);
    EXPECT_EQ(road.state.prompts.front().id, "discard");
    // Answer 1 is "Don't save". The dialog count staying at 3 shows that the stored pick is opened
    // without running the dialog again.
    ASSERT_TRUE(answerFrontPrompt(road.state.prompts, road.state.status, 1));  // "Don't save"
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(road.state.document.filePath, other);
    // The one-time skip of the question has been used up, which is why the next replacing open
    // asks again below.
    EXPECT_FALSE(road.state.requests.skipConfirmOnce);

    road.state.document.dirty = true;
    EXPECT_FALSE(openAssetFile(road.context, brick, nullptr));
    EXPECT_EQ(road.state.prompts.size(), 1u);
    EXPECT_EQ(road.state.document.filePath, other);
}

// What a file opened by File > Open or by a drop leaves behind.
struct OpenOutcome {
    // Each field is taken after the open: the status text, the display names of the project and
    // asset, the first texture's pixel size (0 when there is none) and the number of palettes in
    // the library.
    std::string status;
    std::string projectName;
    std::string fileName;
    int pixelSize = 0;
    size_t palettes = 0;
    // Defaulted comparison (C++20) compares every field in order, so one EXPECT_EQ checks the
    // whole outcome.
    bool operator==(const OpenOutcome&) const = default;
    // Lets gtest print both outcomes readably when they differ.
    friend std::ostream& operator<<(std::ostream& out, const OpenOutcome& o) {
        return out << "{\"" << o.status << "\", " << o.projectName << ", " << o.fileName << ", pixel size "
                   << o.pixelSize << ", palettes " << o.palettes << "}";
    }
};

// File > Open hands its one pick to the dispatch by type that a drop takes:
// a project picked there was refused as a type Quorvel cannot open.
TEST(ProjectsTest, TheOpenDialogsPickOpensByTypeAsADropDoes) {
    const struct {
        const char* what;
        const char* file;
        OpenOutcome expected;
    } cases[] = {
        {"a project opens as a project", "brick.quorvel", {"", "brick.quorvel", "brick.png", 11, 0}},
        {"a palette is imported", "warm.gpl", {"Imported Warm. Colors: 2.", "", "", 0, 1}},
        {"another type is refused", "notes.xyz", {"Quorvel cannot open this file type: notes.xyz", "", "", 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds a fresh road each time and opens the case's file by dialog or by drop, so both
        // runs start from the same files and an empty document.
        const auto openBy = [&c](bool dialog) {
            // The user palette file is removed before each run, so a palette imported by an
            // earlier run cannot be counted again.
            fs::remove(AppPaths::userPalettesPath());
            ProjectRoad road;
            road.open(road.image("brick.png"));
            road.first().edit.settings.pixelSize = 11;
            // Saved at pixel size 11 and then closed, so a project opened by either route must
            // restore 11 from the file.
            EXPECT_TRUE(saveProject(road.state, (road.temp / "brick.quorvel").string()));
            closeDocument(road.context);
            TestSupport::writeBytes(road.temp / "warm.gpl", "GIMP Palette\nName: Warm\n#\n255 0 0\n0 0 255\n");
            TestSupport::writeBytes(road.temp / "notes.xyz", "notes");
            const std::string path = (road.temp / c.file).string();
            if (dialog) {
                // The stub returns the case's single path, which the dialog route then dispatches
                // by file type.
                road.state.services.openFileDialog = [&path](const std::string&, const std::vector<std::string>&,
                                                             const std::string&, bool) { return path; };
                openAssetWithDialog(road.context);
            } else {
                handleDroppedFiles(road.context, {path});
            }
            const Document& document = road.state.document;
            return OpenOutcome{road.state.status.text,
                               document.projectPath.empty() ? "" : displayName(document.projectPath),
                               document.filePath.empty() ? "" : displayName(document.filePath),
                               document.textures.empty() ? 0 : road.first().edit.settings.pixelSize,
                               road.library.palettes.size()};
        };
        const OpenOutcome picked = openBy(true);
        EXPECT_EQ(picked, c.expected);
        // The drop must leave exactly the same outcome as the dialog pick.
        EXPECT_EQ(picked, openBy(false));
    }
    // Leaves no imported palette file behind for later tests.
    fs::remove(AppPaths::userPalettesPath());
}

// A project whose "textures" is not a list opened its image at the defaults
// without a word. It says so now, and the open leaves the file as it was.
TEST(ProjectsTest, AProjectWhoseTexturesCannotBeReadSaysSoAndTheFileStays) {
    ProjectRoad road;
    const std::string image = road.image("brick.png");
    road.open(image);
    const int automatic = road.first().edit.settings.pixelSize;
    road.first().edit.settings.pixelSize = automatic + 4;
    const std::string path = (road.temp / "brick.quorvel").string();
    ASSERT_TRUE(saveProject(road.state, path));
    closeDocument(road.context);
    nlohmann::json file = nlohmann::json::parse(TestSupport::readBytes(path));
    // This replaces the textures list with a JSON object keyed by the texture key, a shape the
    // loader cannot read as records.
    file["textures"] = {{"standalone:brick.png", {{"settings", {{"pixelSize", automatic + 4}}}}}};
    TestSupport::writeBytes(path, file.dump(2));
    // Snapshot of the rewritten file, to show that opening it writes nothing back.
    const std::string before = TestSupport::readBytes(path);

    ASSERT_TRUE(openProjectFile(road.context, path));
    EXPECT_EQ(road.state.document.filePath, image);
    EXPECT_EQ(road.state.document.projectPath, path);
    // The texture falls back to the automatic default, not the +4 value stored under the
    // unreadable key.
    EXPECT_EQ(road.first().edit.settings.pixelSize, automatic);
    EXPECT_EQ(road.state.status.text,
              "The texture settings saved in brick.quorvel could not be read, so the textures use the defaults.");
    EXPECT_EQ(road.state.status.kind, StatusKind::Warning);
    // Falling back to defaults does not mark the document dirty, so nothing prompts a save over
    // the file.
    EXPECT_FALSE(road.state.document.dirty);
    EXPECT_EQ(TestSupport::readBytes(path), before);
}

TEST(ProjectsTest, SaveWithoutAProjectGoesThroughSaveAsWhoseCancelLeavesTheOpenUndone) {
    ProjectRoad road;
    const std::string first = road.image("brick.png");
    road.open(first);
    road.state.document.dirty = true;
    const std::string other = road.image("other.png");
    // While dirty, this open only raises the question and returns false.
    ASSERT_FALSE(openAssetFile(road.context, other, nullptr));
    road.dialogAnswers = {std::nullopt};
    // Answer 0 is "Save". With no project path, it runs a Save dialog, which the queued `nullopt`
    // cancels.
    ASSERT_TRUE(answerFrontPrompt(road.state.prompts, road.state.status, 0));  // "Save"
    ASSERT_EQ(road.dialogs.size(), 1u);
    EXPECT_EQ(road.dialogs[0].kind, FileDialogRequest::Kind::Save);
    // A cancelled save abandons the pending open: the first image stays, still dirty, and the skip
    // flag is not left set.
    EXPECT_EQ(road.state.document.filePath, first);
    EXPECT_TRUE(road.state.document.dirty);
    EXPECT_FALSE(road.state.requests.skipConfirmOnce);

    // Saved this time: the open goes on.
    ASSERT_FALSE(openAssetFile(road.context, other, nullptr));
    // A chosen name without extension is saved with ".quorvel" appended, as the check below shows.
    road.dialogAnswers = {(road.temp / "mine").string()};
    ASSERT_TRUE(answerFrontPrompt(road.state.prompts, road.state.status, 0));
    EXPECT_TRUE(fs::exists(road.temp / "mine.quorvel"));
    // Once the save succeeds, the pending open goes on and replaces the document.
    EXPECT_EQ(road.state.document.filePath, other);
}

// A pasted document's file lives in the store, which prunes itself: the
// saved project refers to a copy beside it.
TEST(ProjectsTest, SavingAPastedDocumentKeepsItsImageBesideTheProject) {
    struct Case {
        const char* what;
        bool pasted;
    } cases[] = {{"a pasted image", true}, {"an image elsewhere", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectRoad road;
        std::string image = road.image("brick.png");
        if (c.pasted) {
            // The pasted file's name is built from the local time; `localtime_r` is the POSIX
            // reentrant form.
            std::tm now{};
            const std::time_t seconds = std::time(nullptr);
            localtime_r(&seconds, &now);
            const std::string bytes = TestSupport::readBytes(image);
            // The store copy's path replaces `image`, so the road opens the file from the store
            // folder.
            image = PastedStore::savePastedImage(PastedStore::storeFolder(),
                                                 std::vector<uint8_t>(bytes.begin(), bytes.end()), "pasted", ".png",
                                                 now);
            ASSERT_FALSE(image.empty());
        }
        road.open(image);
        fs::create_directories(road.temp / "work");
        const std::string project = (road.temp / "work" / "scene.quorvel").string();
        ASSERT_TRUE(saveProject(road.state, project));
        // A pasted image is copied beside the project under the same file name. An image from
        // elsewhere keeps its path.
        const std::string expected =
            c.pasted ? (road.temp / "work" / pathFromUtf8(image).filename()).string() : image;
        EXPECT_EQ(road.state.document.filePath, expected);
        EXPECT_TRUE(fs::exists(expected));
        ProjectSerializer::ProjectData saved;
        ASSERT_TRUE(ProjectSerializer::fromJson(project, saved, nullptr));
        EXPECT_EQ(saved.assetPath, expected);
        // Deletes the store's copy, so the test leaves nothing in the store folder.
        if (c.pasted) fs::remove(image);
    }
}

// File > Save Project As and Ctrl+Shift+S run one action: with a project
// open it still asks, proposing that project, and never writes over it.
TEST(ProjectsTest, SaveProjectAsWithAProjectOpenAsksAndLeavesTheOriginal) {
    struct Case {
        const char* what;
        // Queued as the dialog's answer; `std::nullopt` leaves the queue empty, which the hook
        // answers as cancelled.
        std::optional<std::string> chosen;  // nothing: the dialog cancelled
        std::string openProject;            // file name of projectPath afterwards
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, "rose.quorvel"},
        {"a name chosen", "variant", "variant.quorvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectRoad road;
        road.open(road.image("rose.png"));
        const std::string original = (road.temp / "rose.quorvel").string();
        ASSERT_TRUE(saveProject(road.state, original));
        const std::string originalBytes = TestSupport::readBytes(original);
        road.first().edit.settings.pixelSize += 3;
        // Without this refresh the document would still count as clean after the edit.
        refreshDirtyFlag(road.state.document, road.state.services);
        ASSERT_TRUE(road.state.document.dirty);

        if (c.chosen) road.dialogAnswers = {(road.temp / *c.chosen).string()};
        // Runs through the shortcut dispatch, the same action File > Save Project As uses.
        ShortcutDispatch::runShortcutAction(road.app, Shortcuts::Action::SaveProjectAs);
        ASSERT_EQ(road.dialogs.size(), 1u);
        EXPECT_EQ(road.dialogs[0].kind, FileDialogRequest::Kind::Save);
        EXPECT_EQ(road.dialogs[0].title, "Save Project As");
        // The dialog starts on the open project's path, proposing it as the name.
        EXPECT_EQ(road.dialogs[0].startPath, original);
        // Neither cancelling nor choosing a new name writes over the original project's bytes.
        EXPECT_EQ(TestSupport::readBytes(original), originalBytes);
        EXPECT_EQ(road.state.document.projectPath, (road.temp / c.openProject).string());
        // Only a completed save clears dirty; a cancel leaves the edit unsaved.
        EXPECT_EQ(road.state.document.dirty, !c.chosen);
        if (!c.chosen) continue;
        ProjectSerializer::ProjectData copy;
        ASSERT_TRUE(ProjectSerializer::fromJson((road.temp / c.openProject).string(), copy, nullptr));
        ASSERT_FALSE(copy.textures.empty());
        // The new file holds the pixel size as edited, not the value of the original save.
        EXPECT_EQ(copy.textures[0].edit.settings.pixelSize, road.first().edit.settings.pixelSize);
    }
}

// `documentName` "(as opened)" keeps the name set by the open; a non-empty `projectPath` makes the
// road point at keep.quorvel; `proposedEnding` is what the dialog's start path must end with.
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
        if (c.documentName != "(as opened)") road.state.document.name = c.documentName;
        // Only the file name keep.quorvel matters; the dialog must propose it even though no such
        // file exists.
        if (!c.projectPath.empty()) road.state.document.projectPath = (road.temp / "keep.quorvel").string();
        road.dialogAnswers = {(road.temp / c.chosen).string()};
        ASSERT_TRUE(saveProjectAs(road.state));
        ASSERT_EQ(road.dialogs.size(), 1u);
        const std::string& start = road.dialogs[0].startPath;
        // Guards the `substr` below, which would throw if the start path were shorter than the
        // expected ending.
        ASSERT_GE(start.size(), c.proposedEnding.size());
        EXPECT_EQ(start.substr(start.size() - c.proposedEnding.size()), c.proposedEnding);
        EXPECT_EQ(road.state.document.projectPath, (road.temp / c.savedName).string());
        EXPECT_TRUE(fs::exists(road.temp / c.savedName));
    }
}

TEST(ProjectsTest, AFailedSaveKeepsTheStateAndSaysSo) {
    // A full disk is named; a refused rename keeps the project's name.
    struct Case {
        SafeFileFaults::Step step;
        const char* status;
    };
    // A refused replace names the project file in the status; a failed write is reported as a full
    // disk.
    for (const Case& c : {Case{SafeFileFaults::Step::Replace, "Could not save project: brick.quorvel"},
                          Case{SafeFileFaults::Step::Write, "The file could not be written: the disk is full."}}) {
        SCOPED_TRACE(c.status);
        ProjectRoad road;
        road.open(road.image("brick.png"));
        road.state.document.dirty = true;
        // The fault lasts for this object's scope, so only this case's save fails.
        const TestSupport::FailingWrites fault(c.step);
        EXPECT_FALSE(saveProject(road.state, (road.temp / "brick.quorvel").string()));
        EXPECT_EQ(road.state.status.text, c.status);
        // A failed save keeps dirty set and records no project path, so the document is not taken
        // as saved.
        EXPECT_TRUE(road.state.document.dirty);
        EXPECT_TRUE(road.state.document.projectPath.empty());
        EXPECT_EQ(road.state.status.kind, StatusKind::Error);
    }
}

// The autosave project files written (their atomic replace steps).
struct WriteCounter {
    // Atomic because the hook runs on the autosave worker while the test thread reads the count.
    std::atomic<int> autosaves{0};
};

TEST(ProjectsTest, AnUnchangedDirtyDocumentIsAutosavedOnce) {
    ProjectRoad road;
    // Returns false with no document open.
    EXPECT_FALSE(autosaveTick(road.state.document, documentSettingsRefs(road.state),
                              road.state.projectFile));  // nothing open
    road.open(road.image("brick.png"));
    // Returns false when nothing is unsaved.
    EXPECT_FALSE(autosaveTick(road.state.document, documentSettingsRefs(road.state),
                              road.state.projectFile));  // nothing unsaved
    road.state.document.dirty = true;
    // Shared with the hook's lambda, so the counter lives as long as the hook may still call it.
    auto counter = std::make_shared<WriteCounter>();
    ProcessState::Scoped hook(&SafeFileFaults::setHook,
                              [counter](SafeFileFaults::Step step, const fs::path& path) {
                                  // Each autosave ends with a replace of its project file, so
                                  // counting these counts completed project writes.
                                  if (step == SafeFileFaults::Step::Replace && path.extension() == ".quorvel")
                                      ++counter->autosaves;
                                  // Returning false lets every step go through; the hook only
                                  // observes.
                                  return false;
                              });
    AutosaveSchedule schedule;
    // A hundred ticks half a second apart, each waited on, so any write started is finished before
    // the next tick.
    for (double now = 10.0; now < 60.0; now += 0.5) {
        road.updateAutosaveAt(schedule, now);
        waitForAutosaveWrite();
    }
    // The document is dirty but unchanged after the first write, so no further write happens.
    EXPECT_EQ(counter->autosaves, 1);
    const std::string base = Autosave::autosaveBasePath();
    EXPECT_TRUE(fs::exists(pathFromUtf8(base + ".quorvel")));
    EXPECT_TRUE(fs::exists(pathFromUtf8(base + ".json")));
    // The autosave lock is held as long as the autosave files exist.
    EXPECT_TRUE(Autosave::autosaveLock().lock.held());

    road.first().edit.settings.pixelSize += 1;
    road.updateAutosaveAt(schedule, 70.0);
    waitForAutosaveWrite();
    // A settings change alters what would be written, so the next tick writes again.
    EXPECT_EQ(counter->autosaves, 2);

    // Saving removes it and lets the lock go.
    ASSERT_TRUE(saveProject(road.state, (road.temp / "brick.quorvel").string()));
    // Saving the project deletes the autosave files and releases the lock.
    EXPECT_FALSE(fs::exists(pathFromUtf8(base + ".quorvel")));
    EXPECT_FALSE(Autosave::autosaveLock().lock.held());
}

// The write runs on a worker thread; its cause comes back with its result.
TEST(ProjectsTest, AnAutosaveOnAFullDiskSaysSo) {
    struct Case {
        const char* failingFile;
        SafeFileFaults::Step step;
        const char* status;
    };
    // The status message names this folder, filled into the `%s` below.
    const std::string folder = AppPaths::autosaveDir();
    for (const Case& c : {Case{".quorvel", SafeFileFaults::Step::Write,
                               "Could not write the autosave in %s: the disk is full. Save your work on another disk to keep it."},
                          Case{".json", SafeFileFaults::Step::Write,
                               "Could not write the autosave in %s: the disk is full. Save your work on another disk to keep it."},
                          Case{".quorvel", SafeFileFaults::Step::Replace,
                               "Could not write the autosave in %s. Save your work to keep it."}}) {
        SCOPED_TRACE(std::string(c.failingFile) + " " + c.status);
        ProjectRoad road;
        road.open(road.image("brick.png"));
        road.state.document.dirty = true;
        // Fails the given step, limited to files with the given extension.
        const TestSupport::FailingWrites fault(c.step, c.failingFile);
        AutosaveSchedule schedule;
        road.updateAutosaveAt(schedule, 10.0);
        waitForAutosaveWrite();
        // The worker's outcome only reaches the status on a later update, so a second tick is
        // needed.
        road.updateAutosaveAt(schedule, 10.1);  // takes the worker's answer
        EXPECT_EQ(road.state.status.kind, StatusKind::Warning);
        EXPECT_EQ(road.state.status.text, formatText(c.status, folder.c_str()));
        // The retry that update started is not the next case's to report.
        waitForAutosaveWrite();
        (void)takeAutosaveOutcome();
        removeAutosave();
    }
}

TEST(ProjectsTest, TheFirstAutosaveFailureIsReportedOnce) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    road.state.document.dirty = true;
    // Every temporary file creation fails, so every attempt and every retry fails.
    ProcessState::Scoped hook(&SafeFileFaults::setHook, [](SafeFileFaults::Step step, const fs::path&) {
        return step == SafeFileFaults::Step::CreateTemp;
    });
    AutosaveSchedule schedule;
    road.updateAutosaveAt(schedule, 10.0);
    waitForAutosaveWrite();
    road.updateAutosaveAt(schedule, 10.1);  // takes the worker's answer
    EXPECT_EQ(road.state.status.kind, StatusKind::Warning);
    EXPECT_NE(road.state.status.text.find("Could not write the autosave"), std::string::npos);
    // The status is cleared, so any second report would show up as non-empty text.
    setStatus(road.state.status, "", StatusKind::Info);
    // Eight further ticks, each waited on, give retries the chance to fail again.
    for (double now = 10.2; now < 11.0; now += 0.1) {
        road.updateAutosaveAt(schedule, now);
        waitForAutosaveWrite();
    }
    // Later failures after the first one add no new report.
    EXPECT_EQ(road.state.status.text, "");
    // Since every write failed, no description file was ever placed.
    EXPECT_FALSE(fs::exists(pathFromUtf8(Autosave::autosaveBasePath() + ".json")));
}

// Holds the worker inside its first autosave write until released, and
// notes when the description, the write's last file, is in place.
struct HeldWrite {
    // `mutex` guards `released` and `started`; `finished` is atomic because the worker sets it
    // while the test thread reads it.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int started = 0;
    std::atomic<bool> finished{false};

    // Only files in the autosave folder are handled. The write stops at creating the project
    // file's temporary, which comes first, and is marked finished at the description's replace,
    // which comes last. It always returns false, so no step fails.
    bool step(SafeFileFaults::Step step, const fs::path& path) {
        const fs::path folder = pathFromUtf8(AppPaths::autosaveDir());
        if (path.parent_path() != folder) return false;
        if (step == SafeFileFaults::Step::CreateTemp && path.string().find(".quorvel") != std::string::npos) {
            std::unique_lock lock(mutex);
            ++started;
            // The predicate covers spurious wakes and a release that happens before the wait
            // starts.
            changed.wait(lock, [this] { return released; });
        }
        if (step == SafeFileFaults::Step::Replace && path.extension() == ".json") finished = true;
        return false;
    }
    void release() {
        // The flag is set under the lock, so a waiting worker cannot miss the change between
        // checking and sleeping.
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST(ProjectsTest, TheAutosaveIsWrittenOnAWorkerOneWriteAtATime) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    road.state.document.dirty = true;
    auto held = std::make_shared<HeldWrite>();
    ProcessState::Scoped hook(&SafeFileFaults::setHook,
                              [held](SafeFileFaults::Step step, const fs::path& path) { return held->step(step, path); });
    AutosaveSchedule schedule;
    // The first file of the write is blocked in the hook, so this tick returns while the worker is
    // still writing.
    road.updateAutosaveAt(schedule, 10.0);  // returns with the write held on the worker
    EXPECT_TRUE(autosaveWriting());
    // Later updates and further edits start no second write while it runs.
    for (double now = 20.0; now < 60.0; now += 10.0) {
        road.first().edit.settings.pixelSize += 1;
        road.updateAutosaveAt(schedule, now);
    }
    held->release();
    waitForAutosaveWrite();
    EXPECT_TRUE(held->finished);
    {
        std::lock_guard lock(held->mutex);
        // Read under the lock, since the worker writes `started`.
        EXPECT_EQ(held->started, 1);
    }
    // The write took the state as it was when it started; the next update
    // writes the edits made meanwhile.
    road.updateAutosaveAt(schedule, 60.0);
    waitForAutosaveWrite();
    ProjectSerializer::ProjectData written;
    ASSERT_TRUE(ProjectSerializer::fromJson(Autosave::autosaveBasePath() + ".quorvel", written, nullptr));
    EXPECT_EQ(written.textures.at(0).edit.settings.pixelSize, road.first().edit.settings.pixelSize);
}

TEST(ProjectsTest, RemovingTheAutosaveWaitsForTheWriteInFlight) {
    ProjectRoad road;
    road.open(road.image("brick.png"));
    road.state.document.dirty = true;
    auto held = std::make_shared<HeldWrite>();
    ProcessState::Scoped hook(&SafeFileFaults::setHook,
                              [held](SafeFileFaults::Step step, const fs::path& path) { return held->step(step, path); });
    AutosaveSchedule schedule;
    road.updateAutosaveAt(schedule, 10.0);
    // Frees the held write after 100 ms from another thread, while the test thread is blocked in
    // `removeAutosave`.
    std::thread releaser([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held->release();
    });
    // Blocks until the held write completes and only then deletes the files, so a late write
    // cannot leave files behind.
    removeAutosave();  // as at shutdown
    EXPECT_TRUE(held->finished) << "the write ended before the files were removed";
    // Joined before the road is destroyed, so the thread never outlives `held` being in use by the
    // test.
    releaser.join();
    const std::string base = Autosave::autosaveBasePath();
    EXPECT_FALSE(fs::exists(pathFromUtf8(base + ".quorvel")));
    EXPECT_FALSE(fs::exists(pathFromUtf8(base + ".json")));
    EXPECT_FALSE(Autosave::autosaveLock().lock.held());
}

}  // namespace
