/*
 * Tests the functions that gather batch inputs, plan output paths and name atlas and side files.
 * Most checks work on path strings alone, and a temporary folder is used only where a folder must
 * be listed. collectBatchInputs expands named folders and keeps other paths as given, with an
 * error per entry. Its result feeds planBatchOutputs, and batchAtlasNames receives the same kind
 * of input list. The planned names depend on the output folder, name template, format, layout and
 * suffix set in BatchOptions.
 */
#include "batch/batch_inputs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

// Keeps only the path of each input and drops its error.
Paths pathsOf(const std::vector<BatchInput>& inputs) {
    Paths paths;
    for (const BatchInput& input : inputs) paths.push_back(input.path);
    return paths;
}

// Each path gets an empty error, as a checked entry would.
std::vector<BatchInput> asInputs(const Paths& paths) {
    std::vector<BatchInput> inputs;
    for (const std::string& p : paths) inputs.push_back({p, {}});
    return inputs;
}

TEST(BatchInputsTest, ExtensionTestsIgnoreCase) {
    EXPECT_TRUE(isBatchImagePath("a/B.JPEG"));
    EXPECT_TRUE(isBatchImagePath("x.Tga"));
    EXPECT_FALSE(isBatchImagePath("x.webp"));
    // A bare name equal to an extension has no extension, so it is not an image path.
    EXPECT_FALSE(isBatchImagePath("png"));
    EXPECT_TRUE(isBatchModelPath("m.GLTF"));
    EXPECT_TRUE(isBatchModelPath("m.vox"));
    EXPECT_FALSE(isBatchModelPath("m.png"));
    EXPECT_TRUE(isGifPath("anim.GIF"));
    // Only the last extension counts, so a PNG named after a GIF is not a GIF.
    EXPECT_FALSE(isGifPath("anim.gif.png"));
}

TEST(BatchInputsTest, AFolderGivesItsImagesOneLevelDeepInByteOrder) {
    TempFolder folder;
    for (const char* name : {"a.png", "B.png", "a_processed.png", "b_pixel.JPG", "notes.txt", "c.Gif", "x_Processed.bmp"})
        writeBytes(folder / name, "x");
    fs::create_directory(folder / "sub");
    writeBytes(folder / "sub" / "c.png", "x");
    fs::create_directory(folder / "dir.png");

    BatchOptions options;
    const std::string dir = folder.path().string();
    options.inputs = {dir};
    // Upper-case B sorts before lower-case a in byte order. Names ending in _processed or _pixel
    // are skipped, but x_Processed.bmp is kept, so that match is case-sensitive. The sub-folder is
    // not entered, and a folder named dir.png is not a file.
    EXPECT_EQ(pathsOf(collectBatchInputs(options, false)),
              (Paths{dir + "/B.png", dir + "/a.png", dir + "/c.Gif", dir + "/x_Processed.bmp"}));
}

TEST(BatchInputsTest, NamedPathsAreKeptAsTheyAreAndNothingIsMadeUnique) {
    TempFolder folder;
    writeBytes(folder / "a.png", "x");
    writeBytes(folder / "m.glb", "x");
    const std::string dir = folder.path().string();

    BatchOptions options;
    options.inputs = {dir + "/a.png", "missing.png", "readme.txt", dir, dir + "/a.png"};
    // A named file is kept even when it is missing or not an image, and repeats are kept. A named
    // folder contributes only its images, so m.glb is left out here.
    EXPECT_EQ(pathsOf(collectBatchInputs(options, false)),
              (Paths{dir + "/a.png", "missing.png", "readme.txt", dir + "/a.png", dir + "/a.png"}));

    options.inputs = {dir};
    // With models asked for, the same folder gives only its model.
    EXPECT_EQ(pathsOf(collectBatchInputs(options, true)), (Paths{dir + "/m.glb"}));
}

// A looping link cannot be checked. That used to escape as an exception and
// end the whole process, then failed its whole folder; now only that entry
// fails, named with its error, and the folder's other images run.
TEST(BatchInputsTest, AnEntryThatCannotBeCheckedFailsAloneAndTheFolderRuns) {
    TempFolder folder;
    fs::create_directory(folder / "bad");
    writeBytes(folder / "bad" / "a.png", "x");
    fs::create_symlink("loop.png", folder / "bad" / "loop.png");
    writeBytes(folder / "bad" / "z.png", "x");
    fs::create_directory(folder / "good");
    writeBytes(folder / "good" / "b.png", "x");

    BatchOptions options;
    const std::string bad = (folder / "bad").string();
    const std::string good = (folder / "good").string();
    options.inputs = {bad, good};
    const std::vector<BatchInput> inputs = collectBatchInputs(options, false);
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].path, bad + "/a.png");
    EXPECT_EQ(inputs[0].error, "");
    EXPECT_EQ(inputs[1].path, bad + "/loop.png");
    // The entry's error carries the system's reason, and the entries after it are still listed in
    // order.
    EXPECT_EQ(inputs[1].error, "The file could not be checked: Too many levels of symbolic links");
    EXPECT_EQ(inputs[2].path, bad + "/z.png");
    EXPECT_EQ(inputs[3].path, good + "/b.png");
    EXPECT_EQ(inputs[3].error, "");

    // That entry plans no output and takes no name from the others.
    options.out = "o";
    // An entry with an error plans an empty path, so the later outputs keep their plain names with
    // no _2.
    EXPECT_EQ(planBatchOutputs(options, inputs), (Paths{"o/a_processed.png", "", "o/z_processed.png", "o/b_processed.png"}));

    // A link to nowhere is simply not an image.
    fs::remove(folder / "bad" / "loop.png");
    fs::create_symlink("gone.png", folder / "bad" / "dangling.png");
    options.inputs = {bad};
    const std::vector<BatchInput> fixed = collectBatchInputs(options, false);
    // The dangling link is dropped without an error.
    ASSERT_EQ(fixed.size(), 2u);
    EXPECT_EQ(fixed[0].path, bad + "/a.png");
    EXPECT_EQ(fixed[1].path, bad + "/z.png");
}

// One scenario: inputs, a template, a format given by enum number, the glb flag, a suffix and the
// expected paths.
struct PlanCase {
    const char* what;
    Paths inputs;
    std::string nameTemplate;
    int format;
    bool glb;
    std::string suffix;
    Paths expected;
};

TEST(BatchInputsTest, OutputsAreUniqueFileNamesInTheOutputFolder) {
    // photo and Photo clash although their case differs, so the second takes _2 ahead of the
    // suffix. A GIF keeps .gif whatever the format, and every model becomes .glb. A non-empty
    // template replaces the suffix, and an empty placeholder is dropped with the dash joining it.
    // Each slash, backslash, colon and tab in a suffix becomes an underscore: the suffix \v:1
    // followed by a tab and a dash gives _v_1_-.
    const PlanCase cases[] = {
        {"same name in two folders", {"x/photo.png", "y/Photo.jpg"}, "", 0, false, "_processed",
         {"out/photo_processed.png", "out/Photo_2_processed.png"}},
        {"a GIF stays a GIF", {"a.png", "a.gif"}, "", 0, false, "_processed",
         {"out/a_processed.png", "out/a_2_processed.gif"}},
        {"format picks the extension", {"a.png", "b.gif", "c.jpg"}, "", 2, false, "_px",
         {"out/a_px.tim", "out/b_px.gif", "out/c_px.tim"}},
        {"aseprite", {"a.png"}, "", 3, false, "", {"out/a.aseprite"}},
        {"template drops the empty map and the suffix", {"photo.png"}, "{name}-{map}", 0, false, "_processed",
         {"out/photo.png"}},
        {"template of an empty value", {"a.png", "b.png"}, "{map}", 0, false, "_processed",
         {"out/texture.png", "out/texture_2.png"}},
        {"models use their stem", {"dir/m.glb", "n.obj"}, "", 0, true, "_processed",
         {"out/m_processed.glb", "out/n_processed.glb"}},
        {"model template", {"m.glb"}, "{model}_lod", 0, true, "_processed", {"out/m_lod.glb"}},
        // The suffix is part of a file name: it can lead nowhere else.
        {"a suffix with folders", {"a.png", "b.gif"}, "", 0, false, "/../../x",
         {"out/a_.._.._x.png", "out/b_.._.._x.gif"}},
        {"a suffix with a backslash, a colon and a tab", {"a.png"}, "", 2, false, "\\v:1\t-", {"out/a_v_1_-.tim"}},
        {"a model's suffix", {"m.glb"}, "", 0, true, "/x", {"out/m_x.glb"}},
    };
    for (const PlanCase& c : cases) {
        BatchOptions options;
        options.out = "out";
        options.exportOptions.nameTemplate = c.nameTemplate;
        options.exportOptions.format = ExportFormat(c.format);
        options.glb = c.glb;
        options.suffix = c.suffix;
        EXPECT_EQ(planBatchOutputs(options, asInputs(c.inputs)), c.expected) << c.what;
    }
}

// The layout folders are those of Export All; a GIF and a model ignore them.
TEST(BatchInputsTest, StillImagesGoToTheLayoutsTextureFolder) {
    // Layout 0 writes to the output folder itself, and layouts 1 to 4 each add their own texture
    // folder for still images.
    const std::pair<int, Paths> cases[] = {
        {0, {"out/a_processed.png", "out/b_processed.gif"}},
        {1, {"out/Assets/Textures/a_processed.png", "out/b_processed.gif"}},
        {2, {"out/art/textures/a_processed.png", "out/b_processed.gif"}},
        {3, {"out/Textures/a_processed.png", "out/b_processed.gif"}},
        {4, {"out/textures/a_processed.png", "out/b_processed.gif"}},
    };
    for (const auto& [layout, expected] : cases) {
        BatchOptions options;
        options.out = "out";
        options.exportOptions.profile = EngineLayoutId(layout);
        EXPECT_EQ(planBatchOutputs(options, asInputs({"a.png", "b.gif"})), expected) << layout;
        options.glb = true;
        // The glb flag is set after the image check, so that check runs without it.
        EXPECT_EQ(planBatchOutputs(options, asInputs({"m.glb"})), (Paths{"out/m_processed.glb"})) << layout;
    }
}

TEST(BatchInputsTest, AtlasNamesAndPaths) {
    BatchOptions options;
    options.out = "o";
    // An atlas name is the stem, with only the last extension removed, so m.tar.gz is kept whole.
    // A stem with no usable characters falls back to image, and equal stems are not made unique.
    EXPECT_EQ(batchAtlasNames(options, asInputs({"x/photo.png", "y/photo.jpg", "z/#?.png", "w/m.tar.gz"})),
              (Paths{"photo", "photo", "image", "m.tar.gz"}));
    options.exportOptions.nameTemplate = "{name}_{map}_v";
    // The empty map placeholder and the underscore before it vanish, leaving photo_v.
    EXPECT_EQ(batchAtlasNames(options, asInputs({"x/photo.png"})), (Paths{"photo_v"}));

    options.atlas = "my/sheet";
    // A slash in the atlas name becomes an underscore, so the sheet stays in the output folder.
    EXPECT_EQ(atlasPngPath(options), "o/my_sheet.png");
    EXPECT_EQ(atlasJsonPath(options), "o/my_sheet.json");
    options.atlas = "..";
    // A name of .. falls back to atlas.
    EXPECT_EQ(atlasPngPath(options), "o/atlas.png");
}

struct SideCase {
    int format;
    int paletteFile;
    int layout;
    std::string path;
    Paths expected;
};

TEST(BatchInputsTest, SideFilesFollowFormatPaletteFileAndLayout) {
    // A palette file needs both a palette kind and a format that stores a palette, so format 0
    // gets only the engine file. Layout 1 adds .meta and layout 2 adds .import, and no engine file
    // goes beside a TIM. A .gif path gets nothing, even with an indexed format.
    const SideCase cases[] = {
        {0, 1, 1, "o/a.png", {"o/a.png.meta"}},
        {1, 1, 2, "o/a.png", {"o/a.gpl", "o/a.png.import"}},
        {2, 2, 1, "o/a.tim", {"o/a.hex"}},
        {3, 3, 0, "o/a.aseprite", {"o/a.pal"}},
        {1, 0, 3, "o/a.png", {}},
        {1, 1, 1, "o/a.gif", {}},
    };
    for (const SideCase& c : cases) {
        BatchOptions options;
        options.exportOptions.format = ExportFormat(c.format);
        options.exportOptions.paletteFile = PaletteFileKind(c.paletteFile);
        options.exportOptions.profile = EngineLayoutId(c.layout);
        Paths list;
        appendSideFiles(options, c.path, list);
        EXPECT_EQ(list, c.expected) << c.path << " format " << c.format;
    }
}

}  // namespace
