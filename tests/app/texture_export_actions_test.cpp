/*
 * Tests the single-texture and export-all actions end to end. Each test builds an AppState with
 * fixture textures and answers the save or folder dialog through ExportFixtures::Dialogs. It then
 * starts the action and drives the background job to completion with finishTextureExport before
 * checking the status, the files on disk and the mark-clean request. The export-all tests cover
 * file naming, engine folder layouts with side files, the replace prompt, and write failures
 * injected by FailingWrites. The identify and pngcheck checks run only when those tools are
 * installed.
 */
#include "app/export/texture_export_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/state/app_state.h"
#include "app/jobs/background_export.h"
#include "export_fixtures.h"
#include "io/encode_image.h"
#include "io/export_names.h"
#include "support/external_tool.h"
#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using ExportFixtures::addTexture;
using TestSupport::TempFolder;

namespace {

// Polls the background export until state.exportJob clears. The 10000-iteration cap, with about 1
// ms of sleep each, makes a stuck job fail the assertion instead of hanging the test run.
void finishTextureExport(AppState& state) {
    for (int i = 0; i < 10000 && state.exportJob; ++i) {
        BackgroundExport::update(exportRefs(state), state.requests);
        // Sleeps only while the job is still running, so a job that ends in this update returns
        // without delay.
        if (state.exportJob) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(state.exportJob);
}

// readBytes returns a std::string; its bytes go into a uint8_t vector for decodePng and for
// indexing single bytes.
std::vector<uint8_t> fileBytes(const fs::path& path) {
    const std::string text = TestSupport::readBytes(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Every file under the folder, relative, sorted.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> files;
    // Recursion picks up the nested layout folders, and generic_string gives forward slashes, so
    // the expected lists match on every platform.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
    // Sorted because directory iteration order is unspecified.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(TextureExportActions, TimSizesGetThePageNote) {
    struct Case {
        int scale;
        const char* status;
    };
    // A 128-pixel texture at scale 2 gives 256 x 256, which fits the page. At scale 4 it gives 512
    // x 512, and the note about the page is added.
    const Case cases[] = {{2, "Saved a.tim, 256 x 256"},
                          {4, "Saved a.tim, 512 x 512. Over the 256x256 PS1 texture page."}};
    for (const Case& c : cases) {
        TempFolder folder;
        AppState state;
        state.exportOptions.format = ExportFormat::Tim;
        addTexture(state, "a", 128, {90, 40, 20, 255});
        ExportFixtures::Dialogs dialogs;
        dialogs.answerSave(state, (folder / "a").string());  // no extension: ".tim" appended
        ASSERT_TRUE(ExportFixtures::exportTextureAction(state, c.scale));
        finishTextureExport(state);
        EXPECT_EQ(state.status.text, c.status);
        EXPECT_EQ(state.status.kind, StatusKind::Success);
        EXPECT_EQ(state.status.folder, (folder / "a.tim").string());
        // The dialog is asked exactly once, with the title, a suggested name of the texture name
        // plus "_pixel.tim", and the filter for the current format.
        EXPECT_EQ(*dialogs.asked, (std::vector<std::string>{"Export Texture|a_pixel.tim|*.tim"}));
        // Exit code 0 from identify means the written file could be parsed. Its output is kept to
        // explain a failure.
        if (TestSupport::toolAvailable("identify")) {
            std::string info;
            EXPECT_EQ(TestSupport::runCommand("identify " + (folder / "a.tim").string() + " 2>&1", &info), 0) << info;
        }
    }
}

TEST(TextureExportActions, TheChosenExtensionPicksTheFormatForThisExportOnly) {
    struct Case {
        const char* file;
        bool started;
        const char* status;
    };
    // ".ASE" in capitals is still accepted as Aseprite. ".jpg" is refused before any job starts,
    // so the action returns false and no file appears.
    const Case cases[] = {
        {"name.tim", true, "Saved name.tim, 16 x 16"},
        {"name.ASE", true, "Saved name.ASE, 16 x 16"},
        {"name.jpg", false, "Only PNG, TIM and Aseprite export are supported."},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        AppState state;
        addTexture(state, "a", 16, {90, 40, 20, 255});
        ExportFixtures::Dialogs dialogs;
        dialogs.answerSave(state, (folder / c.file).string());
        EXPECT_EQ(ExportFixtures::exportTextureAction(state, 1), c.started);
        finishTextureExport(state);
        EXPECT_EQ(state.status.text, c.status);
        // The format chosen by the extension applies to this export only, so the saved option
        // stays at its Png default.
        EXPECT_EQ(state.exportOptions.format, ExportFormat::Png);
        EXPECT_EQ(fs::exists(folder / c.file), c.started);
    }
    // The TIM really is one.
    TempFolder folder;
    AppState state;
    addTexture(state, "a", 16, {90, 40, 20, 255});
    ExportFixtures::Dialogs().answerSave(state, (folder / "x.tim").string());
    ASSERT_TRUE(ExportFixtures::exportTextureAction(state, 1));
    finishTextureExport(state);
    const std::vector<uint8_t> tim = fileBytes(folder / "x.tim");
    // The size check comes first so that reading tim[0] stays within the file's bytes.
    ASSERT_GE(tim.size(), 4u);
    EXPECT_EQ(tim[0], 0x10);
}

TEST(TextureExportActions, NothingHappensWithoutATextureOrADialogAnswer) {
    AppState state;
    ExportFixtures::Dialogs dialogs;
    // An empty dialog answer is how the fixture stands for a cancelled dialog.
    dialogs.answerSave(state, "");
    // With no texture loaded, the action returns before opening any dialog.
    EXPECT_FALSE(ExportFixtures::exportTextureAction(state, 1));  // no texture
    addTexture(state, "a", 8, {1, 2, 3, 255});
    EXPECT_FALSE(ExportFixtures::exportTextureAction(state, 1));  // cancelled
    // Only the second call reached the dialog, which shows the first refusal happened before
    // asking.
    EXPECT_EQ(dialogs.asked->size(), 1u);
    // Neither refusal sets a status message.
    EXPECT_EQ(state.status.text, "");
}

TEST(TextureExportActions, AnExportWaitsForProcessingAndDropsAChangedDocument) {
    for (const bool changeDocument : {false, true}) {
        TempFolder folder;
        AppState state;
        TextureEntry& entry = addTexture(state, "a", 8, {1, 2, 3, 255});
        // A texture still needing processing makes the action queue itself in
        // afterProcessingActions instead of starting a job.
        entry.needsProcessing = true;
        ExportFixtures::Dialogs().answerSave(state, (folder / "a.png").string());
        ASSERT_TRUE(ExportFixtures::exportTextureAction(state, 1));
        EXPECT_EQ(state.status.text, "Processing, then export");
        ASSERT_EQ(state.afterProcessingActions.size(), 1u);
        EXPECT_FALSE(state.exportJob);
        entry.needsProcessing = false;
        if (changeDocument) ++state.document.generation;  // an undo restored images meanwhile
        // Running the queued actions stands for processing finishing. When the document generation
        // has moved on, the queued export is dropped and no file is written.
        for (auto& action : state.afterProcessingActions) action();
        finishTextureExport(state);
        EXPECT_EQ(fs::exists(folder / "a.png"), !changeDocument);
    }
}

TEST(TextureExportActions, ExportSizePicksCellsOrTheFullResult) {
    for (const ExportSize exportSize : {ExportSize::Native, ExportSize::Source}) {
        TempFolder folder;
        AppState state;
        state.exportOptions.size = exportSize;
        // With the fixture's last argument true, Native size gives 16 x 16 from the 32-pixel
        // texture at scale 2, and Source gives 32 x 2 = 64 x 64.
        addTexture(state, "a", 32, {1, 2, 3, 255}, true);
        ExportFixtures::Dialogs().answerSave(state, (folder / "a.png").string());
        ASSERT_TRUE(ExportFixtures::exportTextureAction(state, 2));
        finishTextureExport(state);
        EXPECT_EQ(state.status.text, exportSize == ExportSize::Native ? "Saved a.png, 16 x 16" : "Saved a.png, 64 x 64");
        // The only texture of a plain image: writing it counts as saving it.
        EXPECT_TRUE(state.requests.markCleanRequested);
    }
}

// Unreal reads normal maps the other way up from glTF's: only they are flipped.
TEST(TextureExportActions, UnrealNormalMapsOfGltfModelsAreFlipped) {
    struct Case {
        EngineLayoutId layout;
        const char* model;
        int materialIndex;
        int mapType;
        uint8_t green;
    };
    // Only rows with Unreal, a .glb or .gltf model, a material index of 0 or more and map type 2
    // expect green 255. The texture's green is 0, so 255 shows the channel was inverted, and every
    // other row must keep 0.
    const Case cases[] = {
        {EngineLayoutId::Unreal, "robot.glb", 0, 2, 255},  {EngineLayoutId::Unreal, "robot.gltf", 1, 2, 255},
        {EngineLayoutId::Unreal, "robot.obj", 0, 2, 0},    {EngineLayoutId::Unity, "robot.glb", 0, 2, 0},
        {EngineLayoutId::Unreal, "robot.glb", 0, 0, 0},    {EngineLayoutId::Unreal, "robot.glb", -1, 2, 0},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        AppState state;
        state.exportOptions.profile = c.layout;
        // The model type is read from the extension of the document's file path, not from any
        // format field.
        state.document.filePath = "/models/" + std::string(c.model);
        TextureEntry& entry = addTexture(state, "n", 4, {10, 0, 30, 255});
        entry.materialIndex = c.materialIndex;
        entry.mapType = MapSlot(c.mapType);
        ExportFixtures::Dialogs().answerSave(state, (folder / "n.png").string());
        ASSERT_TRUE(ExportFixtures::exportTextureAction(state, 1));
        finishTextureExport(state);
        const TestSupport::DecodedPng png = TestSupport::decodePng(fileBytes(folder / "n.png"));
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.rgba[1], c.green) << c.model << " layout " << ExportNames::engineLayoutName(c.layout) << " map " << c.mapType;
        // Red must stay 10 in every row, so only the green channel is ever touched.
        EXPECT_EQ(png.rgba[0], 10);
    }
}

TEST(TextureExportActions, ExportAllNamesFilesAfterModelAndTexture) {
    TempFolder folder;
    AppState state;
    state.document.name = "robot";
    addTexture(state, "Wood", 8, {1, 2, 3, 255});
    // "Wood" and "wood" collide without regard to case, so the second file gets the "_2" suffix
    // before "_pixel".
    addTexture(state, "wood", 8, {4, 5, 6, 255});
    ExportFixtures::Dialogs dialogs;
    dialogs.answerFolder(state, folder.path().string());
    ASSERT_TRUE(ExportFixtures::exportAllTexturesAction(state, 1));
    finishTextureExport(state);
    EXPECT_EQ(tree(folder.path()), (std::vector<std::string>{"robot_Wood_pixel.png", "robot_wood_2_pixel.png"}));
    EXPECT_EQ(state.status.text, "Textures saved: 2");
    // The status points at the first file written.
    EXPECT_EQ(state.status.folder, (folder / "robot_Wood_pixel.png").string());
    // Every texture was written, so the document is asked to be marked clean.
    EXPECT_TRUE(state.requests.markCleanRequested);
    EXPECT_EQ(*dialogs.asked, (std::vector<std::string>{"Select Export Directory"}));
    for (const std::string& file : tree(folder.path())) {
        // Breaks out at once when pngcheck is missing, so no file is checked.
        if (!TestSupport::toolAvailable("pngcheck")) break;
        std::string report;
        EXPECT_TRUE(TestSupport::pngcheckPasses((folder.path() / file).string(), &report)) << report;
    }
}

TEST(TextureExportActions, ExportAllLaysFilesOutForTheEngine) {
    struct Case {
        EngineLayoutId layout;
        std::vector<std::string> files;
    };
    // Custom writes to the chosen folder itself. The other layouts add their own subfolders, and
    // only Unity and Godot add a side file (.meta or .import) next to each PNG.
    const Case cases[] = {
        {EngineLayoutId::Custom, {"robot_a_pixel.png", "robot_b_pixel.png"}},
        {EngineLayoutId::Unity,
         {"Assets/Textures/robot_a_pixel.png", "Assets/Textures/robot_a_pixel.png.meta",
          "Assets/Textures/robot_b_pixel.png", "Assets/Textures/robot_b_pixel.png.meta"}},
        {EngineLayoutId::Godot,
         {"art/textures/robot_a_pixel.png", "art/textures/robot_a_pixel.png.import", "art/textures/robot_b_pixel.png",
          "art/textures/robot_b_pixel.png.import"}},
        {EngineLayoutId::Unreal, {"Textures/robot_a_pixel.png", "Textures/robot_b_pixel.png"}},
        {EngineLayoutId::Blender, {"textures/robot_a_pixel.png", "textures/robot_b_pixel.png"}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        AppState state;
        state.document.name = "robot";
        state.exportOptions.profile = c.layout;
        addTexture(state, "a", 8, {1, 2, 3, 255});
        addTexture(state, "b", 8, {4, 5, 6, 255});
        ExportFixtures::Dialogs().answerFolder(state, folder.path().string());
        ASSERT_TRUE(ExportFixtures::exportAllTexturesAction(state, 1));
        finishTextureExport(state);
        EXPECT_EQ(tree(folder.path()), c.files) << "layout " << ExportNames::engineLayoutName(c.layout);
    }
}

TEST(TextureExportActions, ExportAllAsksBeforeReplacing) {
    for (const char* answer : {"Cancel", "Replace"}) {
        TempFolder folder;
        AppState state;
        addTexture(state, "a", 8, {1, 2, 3, 255});
        addTexture(state, "b", 8, {4, 5, 6, 255});
        // The existing b_pixel.png is the single clash counted in the prompt message.
        TestSupport::writeBytes(folder / "b_pixel.png", "old");
        ExportFixtures::Dialogs().answerFolder(state, folder.path().string());
        ASSERT_TRUE(ExportFixtures::exportAllTexturesAction(state, 1));
        ASSERT_EQ(state.prompts.size(), 1u);
        const Prompt& prompt = state.prompts.front();
        EXPECT_EQ(prompt.title, "Replace files?");
        EXPECT_EQ(prompt.message, "Files with these names already in that folder: 1");
        // Button 1 (Cancel) is the default; the answer passes 0 for Replace and 1 for Cancel.
        EXPECT_EQ(prompt.defaultButton, 1);
        // The export waits on this prompt. Cancelling writes nothing, not even a_pixel.png, which
        // had no clash.
        ASSERT_TRUE(answerFrontPrompt(state.prompts, state.status, std::string(answer) == "Replace" ? 0 : 1));
        finishTextureExport(state);
        const bool replaced = std::string(answer) == "Replace";
        EXPECT_EQ(fs::exists(folder / "a_pixel.png"), replaced);
        // On Cancel the old bytes of b_pixel.png must survive untouched.
        EXPECT_EQ(TestSupport::readBytes(folder / "b_pixel.png") == "old", !replaced);
    }
}

TEST(TextureExportActions, ExportAllGoesOnPastAFailureAndNamesIt) {
    TempFolder folder;
    AppState state;
    // The "{name}" template drops the model prefix and the "_pixel" suffix, so files are named
    // after the texture alone.
    state.exportOptions.nameTemplate = "{name}";
    for (const char* name : {"a", "b", "c", "d", "e"}) addTexture(state, name, 8, {1, 2, 3, 255});
    // textures[2] is "c". Clearing its processed image makes only that texture fail, while d and e
    // are still written after it.
    resetSharedImage(state.document.textures[2]->processed.image);
    ExportFixtures::Dialogs().answerFolder(state, folder.path().string());
    ASSERT_TRUE(ExportFixtures::exportAllTexturesAction(state, 1));
    finishTextureExport(state);
    EXPECT_EQ(state.status.text, "4 of 5 written. c.png: The texture has no processed image.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    EXPECT_EQ(tree(folder.path()), (std::vector<std::string>{"a.png", "b.png", "d.png", "e.png"}));
    // One texture failed, so the document is not marked clean.
    EXPECT_FALSE(state.requests.markCleanRequested);
}

// A texture whose side file failed counts as not written, and the message
// names that side file; a texture's own failure is prefixed with its name.
TEST(TextureExportActions, ExportAllCountsATextureWithAFailedSideFileAsFailed) {
    struct Case {
        const char* failingFile;
        SafeFileFaults::Step step;
        std::vector<std::string> files;
        const char* status;
    };
    // When the .meta side file fails, a.png stays on disk, yet the texture counts as not written.
    // A failure writing a.png's temporary file leaves no file at all and is reported under a.png's
    // name.
    const Case cases[] = {
        {".meta", SafeFileFaults::Step::Write, {"Assets/Textures/a.png"},
         "0 of 1 written. a.png.meta could not be written: the disk is full."},
        {".meta", SafeFileFaults::Step::Replace, {"Assets/Textures/a.png"},
         "0 of 1 written. The engine import file a.png.meta could not be written."},
        {"a.png.tmp", SafeFileFaults::Step::Write, {},
         "0 of 1 written. a.png: The file could not be written: the disk is full."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TempFolder folder;
        AppState state;
        state.exportOptions.nameTemplate = "{name}";
        state.exportOptions.profile = EngineLayoutId::Unity;
        addTexture(state, "a", 8, {1, 2, 3, 255});
        ExportFixtures::Dialogs().answerFolder(state, folder.path().string());
        // Created before the action starts, so the injected failure is in place while the job
        // writes its files.
        const TestSupport::FailingWrites fault(c.step, c.failingFile);
        ASSERT_TRUE(ExportFixtures::exportAllTexturesAction(state, 1));
        finishTextureExport(state);
        EXPECT_EQ(state.status.text, c.status);
        EXPECT_EQ(state.status.kind, StatusKind::Error);
        EXPECT_EQ(tree(folder.path()), c.files);
        EXPECT_FALSE(state.requests.markCleanRequested);
    }
}

TEST(TextureExportActions, ExportAllTakesOnlyEnabledTextures) {
    TempFolder folder;
    AppState state;
    addTexture(state, "a", 8, {1, 2, 3, 255}).exportEnabled = false;
    ExportFixtures::Dialogs().answerFolder(state, folder.path().string());
    // The only texture is disabled, so the action refuses without starting a job.
    EXPECT_FALSE(ExportFixtures::exportAllTexturesAction(state, 1));
    EXPECT_EQ(state.status.text, "No textures are enabled for export.");

    addTexture(state, "b", 8, {1, 2, 3, 255});
    ASSERT_TRUE(ExportFixtures::exportAllTexturesAction(state, 1));
    finishTextureExport(state);
    EXPECT_EQ(tree(folder.path()), (std::vector<std::string>{"b_pixel.png"}));
    EXPECT_EQ(state.status.text, "Textures saved: 1");
    EXPECT_FALSE(state.requests.markCleanRequested);  // not every texture was written

    // A file where the layout's folder should be.
    state.exportOptions.profile = EngineLayoutId::Unreal;
    // A plain file named "Textures" sits where the Unreal layout needs its folder. The action
    // fails before starting and sets the folder message.
    TestSupport::writeBytes(folder / "Textures", "x");
    EXPECT_FALSE(ExportFixtures::exportAllTexturesAction(state, 1));
    EXPECT_EQ(state.status.text, "The export folder could not be created.");
}

}  // namespace
