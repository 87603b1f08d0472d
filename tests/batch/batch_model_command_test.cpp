// --glb as a user runs it: the real program over a folder of models, on the
// tests' display (the models load in a hidden window).
#include <gtest/gtest.h>

#include <filesystem>

#include "export/gltf_validator.h"
#include "models/model_asset.h"
#include "model_samples.h"
#include "models/fbx_fixtures.h"
#include "support/full_disk.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::ProgramRun;
using TestSupport::TempFolder;

// Runs the real program with the temp folder as its working directory, so relative arguments such
// as "models" and "out" resolve inside it. The window environment keeps user data in a folder
// inside the temp folder. The caller's entries are appended after it, and the last test uses them
// to set DISPLAY.
ProgramRun runGlb(const TempFolder& folder, const std::vector<std::string>& args,
                  TestSupport::Environment environment = {}) {
    TestSupport::Environment full = TestSupport::windowEnvironment(folder / "user-data");
    full.insert(full.end(), environment.begin(), environment.end());
    return TestSupport::runProgram(QUORVEL_BINARY, args, folder.path(), full);
}

// One run over a folder input writes one GLB per model. The folder holds an OBJ of plain colours,
// a textured glTF and an OBJ with a roughness map.
TEST(BatchModelCommandTest, AFolderOfModelsBecomesValidGlbsWithProcessedTextures) {
    // Models load in a hidden window, so without a display the test is skipped rather than failed.
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    fs::create_directory(folder / "models");
    ModelSamples::writeColoredObj(folder / "models" / "tiles.obj");
    ModelSamples::writeTexturedGltf(folder / "models" / "panel.gltf");
    ModelSamples::writeObjWithRoughness(folder / "models" / "crate.obj");

    // With pixel size 4, a 16-pixel texture becomes 4 cells a side. The expected stdout lists the
    // models in name order (crate, panel, tiles), not the order they were created in.
    const ProgramRun run = runGlb(folder, {"--batch", "models", "--out", "out", "--glb", "--pixel-size", "4"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "models/crate.obj -> out/crate_processed.glb\n"
              "models/panel.gltf -> out/panel_processed.glb\n"
              "models/tiles.obj -> out/tiles_processed.glb\n");
    // Only the rebuild of a model with a roughness map loses anything.
    EXPECT_EQ(run.err, "models/crate.obj: rebuilt, which leaves out metallic and roughness maps\n");

    // Each output is named by the input's stem plus the default suffix "_processed", in the --out
    // folder.
    for (const char* name : {"crate", "panel", "tiles"}) {
        const fs::path written = folder / "out" / (std::string(name) + "_processed.glb");
        ASSERT_TRUE(fs::exists(written)) << name;
        GltfValidator::expectValid(written);
        // The GLB is read back through the same loader the program uses. An empty error means the
        // file loaded as a model, not just that it was written.
        const ModelAsset::LoadedModel model = ModelAsset::loadModelForDocument(written.string(), nullptr, nullptr);
        ASSERT_EQ(model.error, "") << name;
        ASSERT_FALSE(model.images.empty()) << name;  // tiles: its baked colours
        for (const ModelAsset::MaterialImage& image : model.images) {
            // 8 or 16 pixels a side at pixel size 4; a baked palette is smaller still.
            EXPECT_LE(image.image.image.width, 4) << name;
        }
    }
}

// The GLB of an OBJ on a full disk says so; one that cannot take its name
// (a folder is there) says the GLB could not be written.
TEST(BatchModelCommandTest, AGlbThatCannotBeWrittenSaysWhy) {
    // Two failures are checked: a name already taken by a directory, and a disk that runs out of
    // space.
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    ModelSamples::writeColoredObj(folder / "tiles.obj");
    // A directory at the exact output path makes writing the GLB fail without any disk being full.
    fs::create_directories(folder / "taken" / "tiles_processed.glb");
    const ProgramRun taken = runGlb(folder, {"--batch", "tiles.obj", "--out", "taken", "--glb"});
    // A failed input gives exit code 1 and only its stderr line. Nothing is printed to stdout for
    // it.
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_EQ(taken.err, "tiles.obj: The GLB could not be written.\n");
    EXPECT_EQ(taken.out, "");
    // The directory that was in the way is left as it was, not removed or replaced.
    EXPECT_TRUE(fs::is_directory(folder / "taken" / "tiles_processed.glb"));

    fs::create_directory(folder / "full");
    ProgramRun full;
    // The second case needs a mounted full filesystem. When none can be set up here, the run is
    // skipped and the earlier checks still count.
    if (!TestSupport::runOnAFullDisk(folder, "full", {"--batch", "tiles.obj", "--out", "full", "--glb"}, full))
        GTEST_SKIP() << "no tmpfs can be mounted here; the full disk is pinned through the write hook";
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_EQ(full.err, "tiles.obj: The file could not be written: the disk is full.\n");
    EXPECT_EQ(full.out, "");
}

// A texture too large at --scale says so, as a still image does; the GLB
// is not blamed.
TEST(BatchModelCommandTest, ATextureTooLargeAtTheScaleSaysSo) {
    // The texture is 2100 pixels wide. At pixel size 1 and --scale 8 the export would be 2100 × 8
    // = 16800 pixels wide, and that is refused before any GLB is written.
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    ModelFixtures::writeFile(folder / "wide.png", ModelFixtures::solidPng(2100, 4, Color{180, 120, 60, 255}));
    TestSupport::writeBytes(folder / "wide.mtl", "newmtl Wood\nKd 1 1 1\nmap_Kd wide.png\n");
    TestSupport::writeBytes(folder / "wide.obj", "mtllib wide.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
                                                 "vt 0 0\nvt 1 0\nvt 1 1\nusemtl Wood\nf 1/1 2/2 3/3\n");
    const ProgramRun run =
        runGlb(folder, {"--batch", "wide.obj", "--out", "out", "--glb", "--pixel-size", "1", "--scale", "8"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "wide.obj: The export is too large. Lower --scale.\n");
    EXPECT_EQ(run.out, "");
    // A refused export leaves no partial GLB behind.
    EXPECT_FALSE(fs::exists(folder / "out" / "wide_processed.glb"));
}

// An image input is rejected per input with --glb, and the message lists the model formats that
// are accepted.
TEST(BatchModelCommandTest, AnImageWithGlbFailsThatInput) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    ModelFixtures::writeFile(folder / "photo.png", ModelFixtures::solidPng(4, 4, Color{1, 2, 3, 255}));
    const ProgramRun run = runGlb(folder, {"--batch", "photo.png", "--out", "out", "--glb"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "photo.png: With --glb, inputs are models: GLB, GLTF, OBJ, FBX, IQM, VOX.\n");
    EXPECT_EQ(run.out, "");
}

// Each failed input is one line, its message as the window gives it; the
// input's own control characters stay escaped.
TEST(BatchModelCommandTest, ModelsThatCannotBeReadGiveOneLineEach) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    // The file name holds an ESC byte and a terminal sequence. The expected stderr shows it as the
    // text \x1B, so the raw control byte never reaches the terminal.
    const std::string odd = "bad\x1b[2J.obj";
    // An OBJ with only a comment has no mesh to read.
    ModelFixtures::writeFile(folder / odd, "# nothing\n");
    ModelSamples::writeGltfWithoutItsBin(folder / "box.gltf");
    ModelSamples::writeGlbWithInfinitePosition(folder / "far.glb");
    // Three unreadable inputs in one run. Each gives its own stderr line, in argument order, and
    // together they produce exit code 1.
    const ProgramRun run = runGlb(folder, {"--batch", odd, "box.gltf", "far.glb", "--out", "out", "--glb"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "bad\\x1B[2J.obj: Quorvel could not read mesh data from: bad\\x1B[2J.obj; Try exporting as glTF "
              "2.0/GLB or OBJ with a triangulated mesh and mesh compression disabled. Keep external .bin, .mtl and "
              "texture files beside the model.\n"
              "box.gltf: Missing file: box0.bin\n"
              "far.glb: Quorvel could not read mesh data from: far.glb; Some vertex positions are not finite "
              "numbers. Re-export the model.\n");
}

// FBX files that make the reader abort or take gigabytes fail their own
// input only: one line each, nothing written for them, the others written.
TEST(BatchModelCommandTest, FbxFilesThatBreakTheReaderFailOnlyThemselves) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    // Two FBX fixtures are copied from the source tree: one that makes the reader abort, and one
    // that makes it ask for unbounded memory.
    const fs::path fixtures = fs::path(QUORVEL_SOURCE_DIR) / "tests" / "models" / "data";
    fs::copy_file(fixtures / "reader_abort.fbx", folder / "broken.fbx");
    fs::copy_file(fixtures / "reader_unbounded_allocation.fbx", folder / "greedy.fbx");
    ModelFixtures::writeFile(folder / "good.fbx", FbxFixtures::binaryTriangle({0, 0, 0}, {0.5, 0.25, 1}));
    ModelSamples::writeColoredObj(folder / "tiles.obj");
    // Failing inputs sit between good ones in the argument list. The good ones are still written,
    // which shows one reader failure does not stop the run.
    const ProgramRun run =
        runGlb(folder, {"--batch", "broken.fbx", "good.fbx", "greedy.fbx", "tiles.obj", "--out", "out", "--glb"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "good.fbx -> out/good_processed.glb\n"
              "tiles.obj -> out/tiles_processed.glb\n");
    // good.fbx is written, but its rebuild note goes to stderr. That note is a warning, not a
    // failure.
    EXPECT_EQ(run.err,
              "broken.fbx: Quorvel could not read the FBX file: broken.fbx; The file is damaged.\n"
              "good.fbx: rebuilt, which leaves out metallic, roughness and emissive factors\n"
              "greedy.fbx: Quorvel could not read the FBX file: greedy.fbx; Reading it needed more memory than the "
              "limit.\n");
    EXPECT_FALSE(fs::exists(folder / "out" / "broken_processed.glb"));
    EXPECT_FALSE(fs::exists(folder / "out" / "greedy_processed.glb"));
    for (const char* name : {"good", "tiles"})
        GltfValidator::expectValid(folder / "out" / (std::string(name) + "_processed.glb"));
}

// A GLB holds its textures: a palette file, a format other than png or
// indexed-png and a layout changed nothing and said nothing. Each now says
// so, and the model is still written.
TEST(BatchModelCommandTest, OptionsAGlbHasNoUseForSaySo) {
    // Options with no effect under --glb are each checked alone. The whole run still succeeds, and
    // only tiles_processed.glb appears in out.
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    ModelSamples::writeColoredObj(folder / "tiles.obj");
    // The warning carries the program's own prefix rather than an input name, because it concerns
    // the run as a whole.
    const std::string prefix = "quorvel-mosaicor: ";
    const struct {
        std::vector<std::string> extra;
        std::string err;
    } cases[] = {
        {{"--format", "indexed-png", "--palette-file", "hex"},
         prefix + "--glb writes the textures into each model, so no palette file was written.\n"},
        {{"--palette-file", "gpl"},
         prefix + "--glb writes the textures into each model, so no palette file was written.\n"},
        {{"--format", "tim"},
         prefix + "--glb writes its textures as png or indexed-png, so --format tim was not applied.\n"},
        {{"--layout", "unity"},
         prefix + "--glb writes each model whole into the output folder, so --layout was not applied.\n"},
        {{"--layout", "custom", "--format", "indexed-png"}, ""},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.extra) joined += a + " ";
        SCOPED_TRACE(joined);
        // Clearing out before each case means the listing below sees only this run's files.
        fs::remove_all(folder / "out");
        std::vector<std::string> args = {"--batch", "tiles.obj", "--out", "out", "--glb"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProgramRun run = runGlb(folder, args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "tiles.obj -> out/tiles_processed.glb\n");
        EXPECT_EQ(run.err, c.err);
        std::vector<std::string> written;
        // The recursive listing proves no palette file and no layout subfolder was written beside
        // the GLB.
        for (const auto& entry : fs::recursive_directory_iterator(folder / "out"))
            written.push_back(fs::relative(entry.path(), folder / "out").generic_string());
        EXPECT_EQ(written, std::vector<std::string>{"tiles_processed.glb"});
    }
}

// This test does not skip without a display: it makes one missing on purpose.
TEST(BatchModelCommandTest, WithoutADisplayTheRunStopsBeforeAnyInput) {
    TempFolder folder;
    ModelSamples::writeColoredObj(folder / "tiles.obj");
    // An empty DISPLAY entry is passed with the run, so the program refuses --glb before opening
    // any input.
    const ProgramRun run = runGlb(folder, {"--batch", "tiles.obj", "--out", "out", "--glb"}, {{"DISPLAY", ""}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "quorvel-mosaicor: --glb needs a display, because models load through OpenGL.\n");
    // No input was processed, so no GLB exists.
    EXPECT_FALSE(fs::exists(folder / "out" / "tiles_processed.glb"));
}

}  // namespace
