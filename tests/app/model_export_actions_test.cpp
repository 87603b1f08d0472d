/*
 * Tests the model export actions from the dialog answer to the written files: GLB or text glTF
 * export, the OBJ bundle, and the list of losses that makes a rebuild ask first. `ExportRoad`
 * stands in for a window, opening models through the loader and the commit, answering dialogs in
 * advance, running deferred actions frame by frame and pressing prompt buttons. An export is set
 * up by the action call, may queue a question, and writes only on later frames through
 * `flushDeferredActions`. Each test then checks the files on disk, the status text and kind, and
 * the prompt queue.
 */
#include "app/export/model_export_actions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/state/app_state.h"
#include "app/document/asset_prepare.h"
#include "app/jobs/deferred_actions.h"
#include "app/document/document_commit.h"
#include "batch/model_samples.h"
#include "export/gltf_validator.h"
#include "export_fixtures.h"
#include "io/file_types.h"
#include "fake_texture_gpu.h"
#include "io/safe_file.h"
#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/test_images.h"
#include "support/temp_folder.h"
#include "textured_cube.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::TempFolder;
using Labels = std::vector<std::string>;

// A window's document without the window: models open through the loader
// and the commit, GPU calls counted, dialogs answered by the test.
struct ExportRoad {
    // The folder is declared first, so it is destroyed last, after the state that may still name
    // files in it.
    TempFolder folder;
    FakeTextureGpu fakeGpu;
    AppState state;
    ExportFixtures::Dialogs dialogs;

    // The fake GPU is installed before any `open`, since the commit creates textures through it.
    ExportRoad() { state.services.gpu = fakeGpu.gpu(); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    // The `ASSERT` macros leave only this function on failure, so a caller carries on with
    // whatever was committed.
    void open(const std::string& name) {
        std::unique_ptr<PreparedAsset> asset = loadModelAsset(path(name), nullptr, nullptr);
        ASSERT_EQ(asset->error, "");
        std::string error;
        ASSERT_TRUE(commitPreparedAsset(error, *asset, state)) << error;
        // Without this, every export would wait for processing that no frame loop here ever runs.
        markProcessed();
    }
    void openCube() {
        TexturedCube::write(path("cube.glb"));
        open("cube.glb");
    }
    void openTiles() {
        ModelSamples::writeColoredObj(folder / "tiles.obj");
        open("tiles.obj");
    }
    // The first texture's result becomes `result` (full size, no cells).
    void setFirstResult(TestImage result) {
        // The result keeps full size and has no cells, so exports write exactly this image.
        TextureEntry& texture = *state.document.textures[0];
        Image taken = result.release();
        ASSERT_TRUE(adoptImage(texture.processed.image, taken));
        texture.processed.cells = SharedImage{};
    }
    // The results share the sources' pixels: exports may go ahead.
    void markProcessed() {
        for (auto& texture : state.document.textures) texture->needsProcessing = false;
    }
    // Enough frames for a deferred export to announce itself and run.
    void runFrames(int frames = 3) {
        // Three frames let a deferred export post its "Exporting" status and then write.
        for (int i = 0; i < frames; ++i) flushDeferredActions(state);
    }
    // Takes the front prompt off the queue and runs the action of the button with this label. A
    // label with no action, such as Cancel, or with no match only dismisses the prompt.
    void press(const std::string& label) {
        ASSERT_FALSE(state.prompts.empty());
        Prompt prompt = std::move(state.prompts.front());
        state.prompts.pop_front();
        for (PromptButton& button : prompt.buttons)
            if (button.label == label && button.action) button.action();
    }
};

// A binary glTF starts with the magic bytes "glTF", while a text glTF starts with JSON.
bool isGlb(const fs::path& file) { return TestSupport::readBytes(file).starts_with("glTF"); }

// Each case sets import facts and adds textures in the listed map slots on material 0. The
// expected labels give both which losses appear and their fixed order, as the "every fact" case
// shows. Slots 0 and 2 cost nothing. Slots 1 and 3 cost a glTF target its metallic and roughness
// maps. Slot 4 costs only an OBJ target its occlusion map. A single mesh node is no hierarchy.
TEST(ModelExportLosses, EachFactAndMapNamesItsLossInOrder) {
    struct Case {
        const char* what;
        void (*facts)(Models::ModelImportInfo&);
        std::vector<int> maps;
        bool objTarget;
        Labels expected;
    };
    const Case cases[] = {
        {"nothing", [](Models::ModelImportInfo&) {}, {0, 2}, false, {}},
        {"roughness into glTF", [](Models::ModelImportInfo&) {}, {0, 3}, false, {"metallic and roughness maps"}},
        {"metalness into glTF", [](Models::ModelImportInfo&) {}, {1}, false, {"metallic and roughness maps"}},
        {"occlusion into glTF", [](Models::ModelImportInfo&) {}, {0, 4}, false, {}},
        {"occlusion into OBJ", [](Models::ModelImportInfo&) {}, {0, 4}, true, {"occlusion map"}},
        {"roughness into OBJ", [](Models::ModelImportInfo&) {}, {3}, true, {}},
        {"every fact",
         [](Models::ModelImportInfo& info) {
             info.skinCount = 1;
             info.animationCount = 2;
             info.morphTargetCount = 1;
             info.meshNodeCount = 2;
             info.hasSecondUvSet = true;
             info.hasMaterialFactors = true;
             info.hasAlphaMode = true;
             info.hasDoubleSided = true;
         },
         {3},
         false,
         {"skeleton", "animation", "morph targets", "object hierarchy", "second UV set",
          "metallic, roughness and emissive factors", "alpha mode", "double-sided flag",
          "metallic and roughness maps"}},
        {"one mesh node", [](Models::ModelImportInfo& info) { info.meshNodeCount = 1; }, {}, false, {}},
    };
    for (const Case& c : cases) {
        AppState state;
        c.facts(state.document.modelInfo);
        for (const int map : c.maps) {
            TextureEntry& texture = ExportFixtures::addTexture(state, "t", 4, Color{1, 2, 3, 255});
            texture.mapType = MapSlot(map);
            texture.materialIndex = 0;
            texture.exportEnabled = false;  // counted all the same
        }
        EXPECT_EQ(ModelExportActions::listRebuildLosses(state.document, c.objTarget), c.expected) << c.what;
    }
}

// Bones on the model alone count as a skeleton, even though the import info has a skin count of 0.
TEST(ModelExportLosses, BonesOfTheModelCountAsASkeleton) {
    AppState state;
    state.document.model = std::make_shared<Models::Model>();
    state.document.model->bones.resize(2);
    EXPECT_EQ(ModelExportActions::listRebuildLosses(state.document, false), Labels{"skeleton"});
}

// An empty loss list runs the continuation at once and queues nothing. Otherwise a question is
// queued whose message joins the labels with commas. Export runs the continuation, and Cancel has
// no action and is the default button.
TEST(ModelExportActions, ConfirmDropDataAsksOnlyWhenSomethingIsLost) {
    AppState state;
    int proceeded = 0;
    ModelExportActions::confirmDropData(state.prompts, {}, [&] { ++proceeded; });
    EXPECT_EQ(proceeded, 1);
    EXPECT_TRUE(state.prompts.empty());

    ModelExportActions::confirmDropData(state.prompts, {"skeleton", "animation"}, [&] { ++proceeded; });
    ModelExportActions::confirmDropData(state.prompts, {"skeleton"}, [&] { ++proceeded; });
    ASSERT_EQ(state.prompts.size(), 2u);  // no id: a second question is never merged away
    const Prompt& prompt = state.prompts.front();
    EXPECT_EQ(prompt.title, "This export drops data");
    EXPECT_EQ(prompt.message, "It leaves out: skeleton, animation.");
    ASSERT_EQ(prompt.buttons.size(), 2u);
    EXPECT_EQ(prompt.buttons[0].label, "Export");
    EXPECT_EQ(prompt.buttons[1].label, "Cancel");
    EXPECT_FALSE(prompt.buttons[1].action);
    EXPECT_EQ(prompt.defaultButton, 1);
    EXPECT_EQ(proceeded, 1);
    prompt.buttons[0].action();
    EXPECT_EQ(proceeded, 2);
}

TEST(ModelExportActions, WithoutAModelOrAnAnswerNothingIsSetUp) {
    ExportRoad road;
    road.dialogs.answerSave(road.state, road.path("never.glb"));
    // Without a model the action returns false before asking for a file.
    EXPECT_FALSE(ModelExportActions::exportGltfAction(road.state));
    EXPECT_TRUE(road.dialogs.asked->empty());

    road.openTiles();
    // An empty answer means the dialog was dismissed; it was asked once, proposing
    // tiles_pixel.glb, and nothing was queued.
    road.dialogs.answerSave(road.state, "");
    EXPECT_FALSE(ModelExportActions::exportGltfAction(road.state));
    EXPECT_EQ(*road.dialogs.asked, Labels{"Export GLB/GLTF|tiles_pixel.glb|*.glb *.gltf"});
    EXPECT_TRUE(road.state.afterFrameActions.empty());
    EXPECT_TRUE(road.state.prompts.empty());
}

// The typed extension picks the form: none gives .glb, .gltf (any case) a
// text glTF with its .bin, anything else GLB bytes under the typed name.
TEST(ModelExportActions, TheTypedNameChoosesGlbOrText) {
    struct Case {
        const char* typed;
        const char* written;
        bool glb;
    };
    const Case cases[] = {{"scene", "scene.glb", true}, {"scene.GLTF", "scene.GLTF", false}, {"scene.txt", "scene.txt", true}};
    for (const Case& c : cases) {
        ExportRoad road;
        road.openTiles();
        road.dialogs.answerSave(road.state, road.path(c.typed));
        ASSERT_TRUE(ModelExportActions::exportGltfAction(road.state)) << c.typed;
        EXPECT_TRUE(road.state.prompts.empty()) << c.typed;  // an OBJ of colours loses nothing
        // The status announces the export at once; the file is written only by the frames that
        // follow.
        EXPECT_EQ(road.state.status.text, std::string("Exporting ") + c.written);
        road.runFrames();
        ASSERT_TRUE(fs::exists(road.folder / c.written)) << c.typed;
        EXPECT_EQ(isGlb(road.folder / c.written), c.glb) << c.typed;
        EXPECT_EQ(road.state.status.text, std::string("Saved ") + c.written);
        // A text glTF writes its buffer as scene.bin beside it, named from the typed stem.
        EXPECT_EQ(fs::exists(road.folder / "scene.bin"), !c.glb) << c.typed;
        if (lowerExtension(c.written) != ".txt") GltfValidator::expectValid(road.folder / c.written);
    }
}

TEST(ModelExportActions, AnObjWithARoughnessMapAsksBeforeTheRebuild) {
    ExportRoad road;
    road.openTiles();
    // A roughness map on material 1 of the tiles model is something the rebuild would lose.
    TextureEntry& rough = ExportFixtures::addTexture(road.state, "Red - Roughness", 4, Color{90, 90, 90, 255});
    rough.materialIndex = 1;
    rough.mapType = MapSlot::Roughness;
    road.dialogs.answerSave(road.state, road.path("tiles.glb"));
    ASSERT_TRUE(ModelExportActions::exportGltfAction(road.state));
    ASSERT_EQ(road.state.prompts.size(), 1u);
    EXPECT_EQ(road.state.prompts.front().message, "It leaves out: metallic and roughness maps.");
    road.runFrames();
    // Frames without an answer write nothing; the export waits on the question.
    EXPECT_FALSE(fs::exists(road.folder / "tiles.glb"));  // nothing before the answer

    road.press("Export");
    road.runFrames();
    EXPECT_TRUE(isGlb(road.folder / "tiles.glb"));
}

// A glTF source is kept without a question; writing every texture counts as
// saving, unless one of them is left out of exports.
TEST(ModelExportActions, AGlbSourceIsKeptWithoutAQuestion) {
    // The cube's texture is kept in or left out of exports. Only when every texture was written
    // does the export ask for the document to be marked clean.
    for (const bool allEnabled : {true, false}) {
        ExportRoad road;
        road.openCube();
        road.state.document.textures[0]->exportEnabled = allEnabled;
        road.dialogs.answerSave(road.state, road.path("out.glb"));
        ASSERT_TRUE(ModelExportActions::exportGltfAction(road.state));
        EXPECT_TRUE(road.state.prompts.empty());
        road.runFrames();
        EXPECT_TRUE(isGlb(road.folder / "out.glb"));
        EXPECT_EQ(road.state.status.text, "Saved out.glb");
        EXPECT_EQ(road.state.status.kind, StatusKind::Success);
        EXPECT_EQ(road.state.requests.markCleanRequested, allEnabled);
    }
}

// An export set up for one document never writes the next one under the
// name chosen for the first, whether it waited for processing, had already
// announced itself, or was the rebuild after a failed keep-source export.
TEST(ModelExportActions, AnotherFileOpenedMeanwhileWritesNothing) {
    // The same export is interrupted by opening tiles.obj at three moments. In each, after four
    // more frames no file is written and neither prompts nor deferred actions remain.
    enum class When { WaitingForProcessing, Announced, FallbackRebuild };
    for (const When when : {When::WaitingForProcessing, When::Announced, When::FallbackRebuild}) {
        ExportRoad road;
        ModelSamples::writeColoredObj(road.folder / "tiles.obj");
        road.openCube();
        road.dialogs.answerSave(road.state, road.path("cube_out.glb"));
        if (when == When::WaitingForProcessing) road.state.document.textures[0]->needsProcessing = true;
        ASSERT_TRUE(ModelExportActions::exportGltfAction(road.state));
        if (when == When::FallbackRebuild) {
            // Removing the cube's file makes the keep-source rewrite fail on its next run, which
            // offers the rebuild after two frames.
            fs::remove(road.folder / "cube.glb");  // the rewrite cannot read its source
            road.runFrames(2);
            road.press("Export");  // the rebuild's question
            ASSERT_EQ(road.state.afterFrameActions.size(), 1u);  // the rebuild, waiting its frame
        }
        road.open("tiles.obj");
        if (when == When::WaitingForProcessing)
            EXPECT_EQ(road.state.status.text, "Export canceled. Another file was opened.");
        road.runFrames(4);
        EXPECT_FALSE(fs::exists(road.folder / "cube_out.glb"));
        EXPECT_TRUE(road.state.prompts.empty());
        EXPECT_TRUE(road.state.afterFrameActions.empty());
    }
}

TEST(ModelExportActions, AFailedKeepSourceExportFallsBackToTheRebuild) {
    ExportRoad road;
    road.openCube();
    road.dialogs.answerSave(road.state, road.path("cube_out.glb"));
    ASSERT_TRUE(ModelExportActions::exportGltfAction(road.state));
    // The source file is gone, so the kept-source export fails when it runs and falls back to the
    // rebuild.
    fs::remove(road.folder / "cube.glb");
    road.runFrames();
    // glTF's default metalness of 1 is a factor the rebuild cannot carry.
    ASSERT_EQ(road.state.prompts.size(), 1u);
    EXPECT_EQ(road.state.prompts.front().message, "It leaves out: metallic, roughness and emissive factors.");
    EXPECT_FALSE(fs::exists(road.folder / "cube_out.glb"));
    road.press("Export");
    road.runFrames();
    EXPECT_TRUE(isGlb(road.folder / "cube_out.glb"));
    GltfValidator::expectValid(road.folder / "cube_out.glb");
    EXPECT_EQ(road.state.status.text, "Saved cube_out.glb");
}

TEST(ModelExportActions, AFailedRebuildSaysSo) {
    ExportRoad road;
    road.openTiles();
    // A folder at the target path makes the write fail without any injected fault.
    fs::create_directory(road.folder / "taken.glb");  // a folder where the file should go
    road.dialogs.answerSave(road.state, road.path("taken.glb"));
    ASSERT_TRUE(ModelExportActions::exportGltfAction(road.state));
    road.runFrames();
    EXPECT_EQ(road.state.status.text,
              "Could not export the GLTF or GLB file. Check the folder, the model and the scale.");
    EXPECT_EQ(road.state.status.kind, StatusKind::Error);
}

// Export GLB of a rebuilt model, the keep-source rewrite and Export Model
// name a full disk when their write met one, and only then; Export Model
// names the file of its bundle that failed.
TEST(ModelExportActions, AFullDiskIsNamedForEveryModelExport) {
    // `FailingWrites` fails one step of the safe file write for the file whose name contains
    // `failingFile`. A failed Write step is reported as a full disk. A failed Replace step falls
    // back to the generic message for a GLB and to "Check the folder" for the OBJ bundle.
    const std::string fullDisk = "The file could not be written: the disk is full.";
    struct Case {
        const char* what;
        SafeFileFaults::Step step;
        const char* failingFile;
        std::string status;
    };
    const Case cases[] = {
        {"rebuilt GLB", SafeFileFaults::Step::Write, "tiles_out.glb", fullDisk},
        {"rebuilt GLB", SafeFileFaults::Step::Replace, "tiles_out.glb",
         "Could not export the GLTF or GLB file. Check the folder, the model and the scale."},
        {"kept GLB source", SafeFileFaults::Step::Write, "cube_out.glb", fullDisk},
        {"OBJ bundle", SafeFileFaults::Step::Write, ".mtl", "cube.mtl could not be written: the disk is full."},
        {"OBJ bundle", SafeFileFaults::Step::Write, "_tex0.png", "cube_tex0.png could not be written: the disk is full."},
        {"OBJ bundle", SafeFileFaults::Step::Replace, ".obj", "cube.obj could not be written. Check the folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.failingFile);
        ExportRoad road;
        const std::string what = c.what;
        if (what == "rebuilt GLB") road.openTiles();
        else road.openCube();
        // The fault stays in force for the whole case, including the frames that do the writing.
        const TestSupport::FailingWrites fault(c.step, c.failingFile);
        if (what == "OBJ bundle") {
            road.dialogs.answerFolder(road.state, road.path("out"));
            ModelExportActions::exportObjAction(road.state);
        } else {
            // The tiles model is rebuilt, while the cube is a glTF source and is kept.
            road.dialogs.answerSave(road.state, road.path(what == "rebuilt GLB" ? "tiles_out.glb" : "cube_out.glb"));
            ASSERT_TRUE(ModelExportActions::exportGltfAction(road.state));
        }
        road.runFrames();
        // A full disk met by the kept source is said at once: the rebuild
        // would meet it too, so it is not offered.
        EXPECT_TRUE(road.state.prompts.empty());
        EXPECT_EQ(road.state.status.text, c.status);
        EXPECT_EQ(road.state.status.kind, StatusKind::Error);
    }
}

TEST(ModelExportActions, AnExistingObjAsksToReplaceAndCancelWritesNothing) {
    ExportRoad road;
    road.openCube();
    road.dialogs.answerFolder(road.state, road.path("out"));
    fs::create_directories(road.folder / "out");
    TestSupport::writeBytes(road.folder / "out" / "cube.obj", "old");

    ModelExportActions::exportObjAction(road.state);
    ASSERT_EQ(road.state.prompts.size(), 1u);
    EXPECT_EQ(road.state.prompts.front().title, "Replace files?");
    // The question names the model file and its textures; Cancel must leave the old bytes
    // untouched.
    EXPECT_EQ(road.state.prompts.front().message, "cube.obj and its textures are already in that folder.");
    road.press("Cancel");
    road.runFrames();
    EXPECT_EQ(TestSupport::readBytes(road.folder / "out" / "cube.obj"), "old");

    ModelExportActions::exportObjAction(road.state);
    // The second export asks again, and Replace overwrites cube.obj and adds cube.mtl.
    road.press("Replace");
    road.runFrames();
    EXPECT_NE(TestSupport::readBytes(road.folder / "out" / "cube.obj"), "old");
    EXPECT_TRUE(fs::exists(road.folder / "out" / "cube.mtl"));
    EXPECT_EQ(road.state.status.text, "Saved cube.obj");
}

// The scale is the one in force when the folder was accepted, not when the
// export finally runs.
TEST(ModelExportActions, TheObjBundleKeepsTheScaleOfTheMomentOfChoice) {
    ExportRoad road;
    road.openCube();
    // Scale 2 is in force when the folder is accepted and is changed to 1 before the export can
    // run.
    road.state.exportOptions.scale = 2;
    road.state.document.textures[0]->needsProcessing = true;
    road.dialogs.answerFolder(road.state, road.path("out"));
    ModelExportActions::exportObjAction(road.state);
    road.state.exportOptions.scale = 1;
    road.runFrames();
    EXPECT_FALSE(fs::exists(road.folder / "out" / "cube.obj"));  // still waiting for processing
    road.markProcessed();
    road.runFrames();
    ASSERT_TRUE(fs::exists(road.folder / "out" / "cube.obj"));
    const std::string png = TestSupport::readBytes(road.folder / "out" / "cube_tex0.png");
    const TestSupport::DecodedPng decoded = TestSupport::decodePng(std::vector<uint8_t>(png.begin(), png.end()));
    // A width of 4 shows that the scale chosen with the folder was used.
    EXPECT_EQ(decoded.width, 4u);  // the 2 x 2 checker at x2
}

TEST(ModelExportActions, AFailedObjBundleSaysSo) {
    ExportRoad road;
    road.openCube();
    // At scale 3 the bundle fails and reports the generic OBJ message.
    road.state.exportOptions.scale = 3;
    road.dialogs.answerFolder(road.state, road.path("out"));
    ModelExportActions::exportObjAction(road.state);
    road.runFrames();
    EXPECT_EQ(road.state.status.text,
              "Could not export the OBJ bundle. Check the folder, the included textures and the scale.");
}

// A texture too large at the export scale is named as such by every model
// export; the folder, which is fine, is never blamed.
TEST(ModelExportActions, ATextureTooLargeAtTheScaleSaysSo) {
    struct Case {
        const char* what;
        const char* output;  // the file or folder chosen
        const char* model;   // the model file that must not be written
        std::string status;
    };
    const Case cases[] = {
        {"OBJ bundle", "out", "out/cube.obj", "cube_tex0.png: The export is too large. Lower Export Scale."},
        {"rebuilt GLB", "cube_out.glb", "cube_out.glb", "The export is too large. Lower Export Scale."},
        {"rebuilt glTF", "cube_out.gltf", "cube_out.gltf", "cube_tex0.png: The export is too large. Lower Export Scale."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportRoad road;
        road.openCube();
        // A 2100-wide result at scale 8 becomes 16800 wide. The OBJ bundle and the text glTF
        // prefix the message with the texture's file name, and the GLB does not. The model file is
        // never written.
        road.setFirstResult(TestImages::solid(2100, 4, {10, 20, 30, 255}));
        road.state.exportOptions.scale = 8;  // 16800 wide
        const std::string what = c.what;
        if (what == "OBJ bundle") {
            road.dialogs.answerFolder(road.state, road.path(c.output));
            ModelExportActions::exportObjAction(road.state);
        } else {
            road.dialogs.answerSave(road.state, road.path(c.output));
            ASSERT_TRUE(ModelExportActions::exportGltfAction(road.state));
            road.runFrames();
            // The kept source cannot take the texture either; the rebuild is offered.
            road.press("Export");
        }
        road.runFrames();
        EXPECT_EQ(road.state.status.text, c.status);
        EXPECT_EQ(road.state.status.kind, StatusKind::Error);
        EXPECT_FALSE(fs::exists(road.folder / c.model));
    }
}

// Indexed PNG with a palette file: a texture of too many colours goes out in
// full colour without its palette file, and the status says which and why.
TEST(ModelExportActions, AnObjBundleSaysWhichTexturesWentOutInFullColour) {
    struct Case {
        PaletteFileKind paletteFile;
        std::string status;
    };
    const Case cases[] = {
        {PaletteFileKind::Gpl,
         "Saved cube.obj, but cube_tex0.png had over 256 colors and went out as RGBA PNG without a palette file."},
        {PaletteFileKind::None, "Saved cube.obj, but cube_tex0.png had over 256 colors and went out as RGBA PNG."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ExportRoad road;
        road.openCube();
        // A 32 by 32 noise image with seed 7 carries over 256 colours, more than indexed PNG
        // allows. The texture goes out as RGBA with a Warning status, and no .gpl is written even
        // when one was asked for.
        road.setFirstResult(TestImages::noise(32, 32, 7));
        road.state.exportOptions.format = ExportFormat::IndexedPng;
        road.state.exportOptions.paletteFile = c.paletteFile;
        road.dialogs.answerFolder(road.state, road.path("out"));
        ModelExportActions::exportObjAction(road.state);
        road.runFrames();
        EXPECT_EQ(road.state.status.text, c.status);
        EXPECT_EQ(road.state.status.kind, StatusKind::Warning);
        EXPECT_TRUE(fs::exists(road.folder / "out" / "cube.mtl"));
        EXPECT_FALSE(fs::exists(road.folder / "out" / "cube_tex0.gpl"));
    }
}

}  // namespace
