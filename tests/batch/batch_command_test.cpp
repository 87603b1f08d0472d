// The console command as a user runs it: the real program in a folder of its
// own, with its output, error text and exit code checked.
#include "batch/batch_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/palette.h"
#include "io/png_encoder.h"
#include "palettes/palette_library.h"
#include "palettes/preset.h"
#include "support/batch_fixtures.h"
#include "support/bmp_bytes.h"
#include "support/external_tool.h"
#include "support/full_disk.h"
#include "support/gif_bytes.h"
#include "support/png_decode.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::ProgramRun;
using TestSupport::TempFolder;
using Args = std::vector<std::string>;

// The program in `folder` with a user-data folder of its own.
ProgramRun runIn(const TempFolder& folder, const Args& args) {
    return TestSupport::runProgram(QUORVEL_BINARY, args, folder.path(),
                                   {{"QUORVEL_MOSAICOR_DATA_DIR", (folder / "user-data").string()}});
}

TEST(BatchCommandTest, UsageIsThirtyTwoLines) {
    const std::string usage = BatchCommand::usageText();
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 32);
    EXPECT_TRUE(usage.starts_with("usage: quorvel-mosaicor [FILE]\n"));
    EXPECT_TRUE(usage.ends_with("\n\nExit code 0 if every file worked, otherwise 1.\n"));
}

TEST(BatchCommandTest, HelpAndVersionAnswerAnywhereWithoutProcessing) {
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 8, 8);
    const Args helpCases[] = {
        {"--batch", "a.png", "--out", "o", "--help"},
        {"-h"},
        {"--batch", "a.png", "--out", "o", "--suffix", "-h"},
        {"--bogus", "--help"},
        {"a.png", "--help", "--version"},
    };
    for (const Args& args : helpCases) {
        const ProgramRun run = runIn(folder, args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, BatchCommand::usageText());
        EXPECT_EQ(run.err, "");
    }
    const ProgramRun version = runIn(folder, {"--batch", "a.png", "--version", "--out", "o", "-h"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quorvel-mosaicor 0.3.0\n");
    EXPECT_EQ(version.err, "");
    EXPECT_FALSE(fs::exists(folder / "o"));
}

TEST(BatchCommandTest, WithoutBatchWordsTheWindowIsAskedFor) {
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 8, 8);
    // Without a display the window road ends at the window it cannot open.
    const ProgramRun run = TestSupport::runProgram(
        QUORVEL_BINARY, {"a.png"}, folder.path(),
        {{"QUORVEL_MOSAICOR_DATA_DIR", (folder / "user-data").string()}, {"DISPLAY", ""}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ERROR: Quorvel could not create its application window.\n"), std::string::npos) << run.err;
}

struct ParserCase {
    Args args;
    const char* message;
};

// Every refusal of the option reader: its message on standard error, exit
// code 1, and not a file written.
TEST(BatchCommandTest, EveryParserMessageEndsTheRunWithExitCodeOne) {
    const ParserCase cases[] = {
        {{"--out", "o"}, "Use --batch. See --help."},
        {{"a.png", "--batch", "--out", "o"}, "Unexpected argument: a.png"},
        {{"--batch", "--out", "o", "a.png"}, "Unexpected argument: a.png"},
        // A line break inside an argument stays visible.
        {{"--batch", "--out", "o", "a\nb.png"}, "Unexpected argument: a\\x0Ab.png"},
        {{"--batch", "a.png", "--glb", "b.glb"}, "Unexpected argument: b.glb"},
        {{"--batch", "a.png", "--out", "o", "--colors", "4"}, "Unknown option: --colors. See --help."},
        {{"--batch", "a.png", "--out"}, "--out needs a value."},
        {{"--batch", "a.png", "--out", "o", "--pixel-size", "12px"}, "--pixel-size needs a whole number of 1 or more."},
        {{"--batch", "a.png", "--out", "o", "--size", "320x"}, "--size needs N or WxH, 1 to 16384."},
        {{"--batch", "a.png", "--out", "o", "--filter", "Box"},
         "--filter must be box, nearest, mode, k-centroid or detail."},
        {{"--batch", "a.png", "--out", "o", "--dither", "fs"},
         "--dither must be none, floyd-steinberg, bayer-2, bayer-4, bayer-8, blue-noise, atkinson, sierra-lite, "
         "stucki, ps1, clustered-dot, checker, lines, burkes, jarvis or knoll."},
        {{"--batch", "a.png", "--out", "o", "--export-size", "full"}, "--export-size must be native or source."},
        {{"--batch", "a.png", "--out", "o", "--scale", "3"}, "--scale must be 1, 2, 4 or 8."},
        {{"--batch", "a.png", "--out", "o", "--format", "PNG"}, "--format must be png, indexed-png, tim or aseprite."},
        {{"--batch", "a.png", "--out", "o", "--layout", "unreal5"},
         "--layout must be unity, godot, unreal, blender or custom."},
        {{"--batch", "a.png", "--out", "o", "--atlas", "s", "--atlas-padding", "-1"}, "--atlas-padding must be 0 to 16."},
        {{"--batch", "a.png", "--out", "o", "--atlas", "s", "--atlas-extrude", "9"}, "--atlas-extrude must be 0 to 8."},
        {{"--batch", "a.png", "--out", "o", "--format", "tim", "--palette-file", "act"},
         "--palette-file must be gpl, hex or pal."},
        {{"--batch", "a.png", "--out", "o", "--size", "64", "--pixel-size", "4"}, "Use --pixel-size or --size, not both."},
        {{"--batch", "a.png", "--out", "o", "--glb", "--atlas", "s"}, "Use --glb or --atlas, not both."},
    };
    for (const ParserCase& c : cases) {
        TempFolder folder;
        TestSupport::writeSamplePng(folder / "a.png", 8, 8);
        const ProgramRun run = runIn(folder, c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(run.err, std::string("quorvel-mosaicor: ") + c.message + "\n") << joined;
        EXPECT_EQ(run.exitCode, 1) << joined;
        EXPECT_EQ(run.out, "") << joined;
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.png"})) << joined;
    }
}

// make install's layout: the program and its assets in PREFIX/lib/quorvel-mosaicor,
// run through the link in PREFIX/bin. A copy of the program alone names the
// assets folder it misses, and says that its blue noise is Bayer 8x8.
TEST(BatchCommandTest, TheInstalledProgramFindsItsAssetsAndACopyAloneSaysWhatItMisses) {
    TempFolder folder;
    const fs::path prefix = folder / "prefix";
    const ProgramRun install = TestSupport::runProgram(
        QUORVEL_CMAKE, {"--install", fs::path(QUORVEL_BINARY).parent_path().string(), "--prefix", prefix.string()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    ASSERT_TRUE(fs::is_symlink(prefix / "bin" / "quorvel-mosaicor"));
    fs::create_directory(folder / "alone");
    fs::copy_file(QUORVEL_BINARY, folder / "alone" / "quorvel-mosaicor");
    TestSupport::writeSamplePng(folder / "a.png", 16, 16);
    TestSupport::writeBytes(folder / "two.gpl", "GIMP Palette\nName: Two\n#\n  0   0   0\n255 255 255\n");
    // A recipe naming the built-in palette ran without it when the assets were missing.
    TestSupport::writeBytes(folder / "pico.json",
                            R"([{"name": "Pico", "paletteName": "PICO-8", "settings": {"paletteEnabled": true}}])");
    const std::string noPico =
        "quorvel-mosaicor: No palette with that name or file: PICO-8. The assets folder is missing: " +
        (folder / "alone" / "assets").string() + "\n";
    struct Case {
        fs::path program;
        Args palette;
        std::string out;
        std::string err;
        int exitCode;
    };
    const Args blueNoise = {"--palette", "two.gpl", "--dither", "blue-noise"};
    const Case cases[] = {
        {prefix / "bin" / "quorvel-mosaicor", {"--palette", "PICO-8"}, "a.png -> out/a_processed.png\n", "", 0},
        {prefix / "bin" / "quorvel-mosaicor", {"--recipe", "pico.json"}, "a.png -> out/a_processed.png\n", "", 0},
        {folder / "alone" / "quorvel-mosaicor", {"--palette", "PICO-8"}, "", noPico, 1},
        {folder / "alone" / "quorvel-mosaicor", {"--recipe", "pico.json"}, "", noPico, 1},
        {folder / "alone" / "quorvel-mosaicor", blueNoise, "a.png -> out/a_processed.png\n",
         "quorvel-mosaicor: The blue-noise image could not be loaded, so Bayer 8x8 was applied: " +
             (folder / "alone" / "assets" / "blue_noise" / "blue_noise_128.png").string() + "\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string() + " " + c.palette.back());
        Args args = {"--batch", "a.png", "--out", "out"};
        args.insert(args.end(), c.palette.begin(), c.palette.end());
        const ProgramRun run = TestSupport::runProgram(
            c.program.string(), args, folder.path(), {{"QUORVEL_MOSAICOR_DATA_DIR", (folder / "user-data").string()}});
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

TEST(BatchCommandTest, RunErrorsArePrintedWithExitCodeOne) {
    TempFolder folder;
    fs::create_directory(folder / "empty");
    TestSupport::writeBytes(folder / "blocker", "a file where the folder should go");
    const ParserCase cases[] = {
        {{"--batch", "--out", "o"}, "No input files."},
        {{"--batch", "a.png"}, "No output folder."},
        {{"--batch", "a.png", "--out", "blocker/o"}, "Could not create the output folder: blocker/o"},
        {{"--batch", "a.png", "--out", "blocker/o\r\n"}, "Could not create the output folder: blocker/o\\x0D\\x0A"},
        {{"--batch", "a.png", "--out", "o", "--recipe", "missing.json"}, "Could not read the recipe: missing.json"},
        {{"--batch", "a.png", "--out", "o", "--palette", "No Such Palette"},
         "No palette with that name or file: No Such Palette"},
        {{"--batch", "empty", "--out", "o"}, "No images in the input folders."},
        {{"--batch", "a.png", "--out", "o", "--atlas", "s", "--format", "tim"}, "An atlas is PNG or Indexed PNG."},
    };
    for (const ParserCase& c : cases) {
        const ProgramRun run = runIn(folder, c.args);
        EXPECT_EQ(run.err, std::string("quorvel-mosaicor: ") + c.message + "\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace

namespace {

// Lines of a text, without their newlines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// Every distinct colour of a PNG file.
std::vector<uint32_t> colorsOf(const fs::path& file) {
    const TestSupport::DecodedPng png = TestSupport::decodePng([&] {
        const std::string bytes = TestSupport::readBytes(file);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }());
    std::vector<uint32_t> colors;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
        colors.push_back(uint32_t(png.rgba[i]) << 16 | uint32_t(png.rgba[i + 1]) << 8 | png.rgba[i + 2]);
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    return colors;
}

const std::vector<uint32_t> pico8 = {0x000000, 0x1D2B53, 0x7E2553, 0x008751, 0xAB5236, 0x5F574F, 0xC2C3C7, 0xFFF1E8,
                                     0xFF004D, 0xFFA300, 0xFFEC27, 0x00E436, 0x29ADFF, 0x83769C, 0xFF77A8, 0xFFCCAA};

bool within(const std::vector<uint32_t>& colors, std::vector<uint32_t> allowed) {
    std::sort(allowed.begin(), allowed.end());
    return std::includes(allowed.begin(), allowed.end(), colors.begin(), colors.end());
}

TEST(BatchCommandRunTest, AFolderWithABuiltInPaletteAndDitheringGivesOneLinePerImage) {
    TempFolder folder;
    fs::create_directories(folder / "in" / "sub");
    TestSupport::writeSamplePng(folder / "in" / "b.png", 96, 64, 1);
    TestSupport::writeSampleJpg(folder / "in" / "A.jpg", 64, 96, 2);
    TestSupport::writeSamplePng(folder / "in" / "a_processed.png", 8, 8);
    TestSupport::writeSamplePng(folder / "in" / "sub" / "c.png", 8, 8);
    const ProgramRun run =
        runIn(folder, {"--batch", "in", "--out", "out", "--palette", "pico-8", "--dither", "floyd-steinberg",
                       "--pixel-size", "4"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{"in/A.jpg -> out/A_processed.png",
                                                          "in/b.png -> out/b_processed.png"}));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in", "out"}));
    for (const char* name : {"A_processed.png", "b_processed.png"}) {
        const fs::path file = folder / "out" / name;
        std::string report;
        EXPECT_TRUE(TestSupport::pngcheckPasses(file.string(), &report)) << report;
        const std::vector<uint32_t> colors = colorsOf(file);
        EXPECT_TRUE(within(colors, pico8)) << name;
        EXPECT_GT(colors.size(), 3u) << name;
    }
}

TEST(BatchCommandRunTest, SameNamesInTwoFoldersGetNumbered) {
    TempFolder folder;
    fs::create_directories(folder / "x");
    fs::create_directories(folder / "y");
    TestSupport::writeSamplePng(folder / "x" / "photo.png", 16, 16);
    TestSupport::writeSampleJpg(folder / "y" / "Photo.jpg", 16, 16);
    const ProgramRun run = runIn(folder, {"--batch", "x/photo.png", "y/Photo.jpg", "--out", "o"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{"x/photo.png -> o/photo_processed.png",
                                                          "y/Photo.jpg -> o/Photo_2_processed.png"}));
}

TEST(BatchCommandRunTest, AnEmptySuffixIntoTheInputsOwnFolderIsRefused) {
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 16, 16);
    const std::string before = TestSupport::readBytes(folder / "a.png");
    const ProgramRun run = runIn(folder, {"--batch", "a.png", "--out", ".", "--suffix", ""});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "a.png: The output would replace this file. Change the suffix or the output folder.\n");
    EXPECT_EQ(TestSupport::readBytes(folder / "a.png"), before);
}

TEST(BatchCommandRunTest, IndexedPngOfAPhotoFailsThatInputAndWritesTheOthers) {
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "photo.png", 64, 64);
    TestSupport::writeStripesPng(folder / "flat.png", 32, 32, {{10, 20, 30, 255}, {200, 100, 50, 255}});
    const ProgramRun run = runIn(folder, {"--batch", "photo.png", "flat.png", "--out", "o", "--format", "indexed-png",
                                          "--pixel-size", "1", "--palette-file", "gpl", "--layout", "unity"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "photo.png: More than 256 colors. Turn on a palette or a color limit.\n");
    EXPECT_EQ(run.out, "flat.png -> o/Assets/Textures/flat_processed.png\n");
    const fs::path textures = folder / "o" / "Assets" / "Textures";
    EXPECT_EQ(fs::exists(textures / "photo_processed.png"), false);
    for (const char* side : {"flat_processed.png", "flat_processed.gpl", "flat_processed.png.meta"})
        EXPECT_TRUE(fs::exists(textures / side)) << side;
    std::string report;
    EXPECT_TRUE(TestSupport::pngcheckPasses((textures / "flat_processed.png").string(), &report)) << report;
    std::string gpl = TestSupport::readBytes(textures / "flat_processed.gpl");
    EXPECT_TRUE(gpl.starts_with("GIMP Palette")) << gpl;
}

// A palette file or an engine import file that cannot be written (a
// folder holds its name) is named; the texture before it stays.
TEST(BatchCommandRunTest, ASideFileThatCannotBeWrittenIsNamed) {
    struct Case {
        const char* taken;  // under o/
        const char* err;
    };
    const Case cases[] = {
        {"Assets/Textures/flat_processed.gpl", "flat.png: The palette file flat_processed.gpl could not be written.\n"},
        {"Assets/Textures/flat_processed.png.meta",
         "flat.png: The engine import file flat_processed.png.meta could not be written.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        TempFolder folder;
        TestSupport::writeStripesPng(folder / "flat.png", 32, 32, {{10, 20, 30, 255}, {200, 100, 50, 255}});
        fs::create_directories(folder / "o" / c.taken);
        const ProgramRun run = runIn(folder, {"--batch", "flat.png", "--out", "o", "--format", "indexed-png",
                                              "--palette-file", "gpl", "--layout", "unity"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(fs::is_regular_file(folder / "o" / "Assets" / "Textures" / "flat_processed.png"));
        EXPECT_TRUE(fs::is_directory(folder / "o" / c.taken));
    }
}

TEST(BatchCommandRunTest, GodotLayoutWritesTheImportFile) {
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 16, 16);
    const ProgramRun run = runIn(folder, {"--batch", "a.png", "--out", "o", "--layout", "godot"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string import = TestSupport::readBytes(folder / "o" / "art" / "textures" / "a_processed.png.import");
    EXPECT_NE(import.find("[remap]"), std::string::npos) << import;
}

// A one-frame GIF of two colours, 2 by 2.
void writeTwoColourGif(const fs::path& path) {
    TestGif::GifLayout gif;
    gif.width = gif.height = 2;
    gif.globalTable = {{200, 30, 30}, {30, 200, 30}};
    TestGif::FrameSpec frame;
    frame.width = frame.height = 2;
    frame.indices = {0, 1, 1, 0};
    gif.frames.push_back(frame);
    const std::vector<uint8_t> gifBytes = TestGif::build(gif);
    TestSupport::writeBytes(path, std::string(gifBytes.begin(), gifBytes.end()));
}

// Every layout puts the textures where Export All does, with the engine's
// import file only for Unity and Godot; a GIF stays in the output folder.
TEST(BatchCommandRunTest, EachLayoutWritesItsFolders) {
    struct Case {
        const char* layout;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"custom", {"a_processed.png", "b_processed.gif"}},
        {"unity", {"Assets/Textures/a_processed.png", "Assets/Textures/a_processed.png.meta", "b_processed.gif"}},
        {"godot", {"art/textures/a_processed.png", "art/textures/a_processed.png.import", "b_processed.gif"}},
        {"unreal", {"Textures/a_processed.png", "b_processed.gif"}},
        {"blender", {"b_processed.gif", "textures/a_processed.png"}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        TestSupport::writeSamplePng(folder / "a.png", 16, 16);
        writeTwoColourGif(folder / "b.gif");
        const ProgramRun run = runIn(folder, {"--batch", "a.png", "b.gif", "--out", "o", "--layout", c.layout});
        EXPECT_EQ(run.exitCode, 0) << c.layout << ": " << run.err;
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder / "o"))
            if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder / "o").generic_string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files) << c.layout;
        const fs::path png = folder / "o" / c.files[0];
        if (png.extension() == ".png") {
            std::string report;
            EXPECT_TRUE(TestSupport::pngcheckPasses(png.string(), &report)) << report;
        }
    }
    // A file where the layout's folder belongs stops the run before any input.
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 16, 16);
    fs::create_directory(folder / "o");
    TestSupport::writeBytes(folder / "o" / "Textures", "x");
    const ProgramRun run = runIn(folder, {"--batch", "a.png", "--out", "o", "--layout", "unreal"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "quorvel-mosaicor: Could not create the output folder: o/Textures\n");
}

TEST(BatchCommandRunTest, AnAtlasWritesNamePngAndNameJson) {
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 32, 16);
    TestSupport::writeSamplePng(folder / "b.png", 16, 32);
    const ProgramRun run = runIn(folder, {"--batch", "a.png", "b.png", "--out", "o", "--atlas", "sprites",
                                          "--pixel-size", "2", "--atlas-extrude", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{"a.png -> o/sprites.png", "b.png -> o/sprites.png"}));
    std::string report;
    EXPECT_TRUE(TestSupport::pngcheckPasses((folder / "o" / "sprites.png").string(), &report)) << report;
    const std::string json = TestSupport::readBytes(folder / "o" / "sprites.json");
    EXPECT_NE(json.find("\"a\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"b\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"extrude\""), std::string::npos) << json;
}

// An atlas on a full disk, over an earlier one: with no room for the sheet,
// the message names the sheet; with room for the sheet but not its JSON, it
// names the JSON. Either way no input claims the atlas and the earlier pair
// stays as it was (the new sheet used to replace it beside the old JSON).
TEST(BatchCommandRunTest, AnAtlasOnAFullDiskNamesTheFileAndClaimsNoSheet) {
    struct Case {
        int freeBytes;
        const char* err;
    };
    const Case cases[] = {
        {0, "quorvel-mosaicor: sprites.png could not be written: the disk is full.\n"},
        {4096, "quorvel-mosaicor: sprites.json could not be written: the disk is full.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        TempFolder folder;
        // Pictures enough for a JSON of two pages beside a sheet of one: the
        // room the old sheet leaves is not enough for the JSON.
        Args args = {"--batch"};
        for (int i = 0; i < 24; ++i) {
            const std::string name = "p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png");
            if (i % 2) TestSupport::writeSampleJpg(folder / name, 16, 16, unsigned(i));
            else TestSupport::writeSamplePng(folder / name, 16, 16, unsigned(i));
            args.push_back(name);
        }
        args.insert(args.end(), {"--out", "full", "--atlas", "sprites", "--pixel-size", "4"});
        TestSupport::writeBlackGreyPng(folder / "old.png", 12, 12);
        const ProgramRun earlier =
            runIn(folder, {"--batch", "old.png", "--out", "full", "--atlas", "sprites", "--pixel-size", "2"});
        ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
        const std::string oldSheet = TestSupport::readBytes(folder / "full" / "sprites.png");
        const std::string oldJson = TestSupport::readBytes(folder / "full" / "sprites.json");
        ProgramRun run;
        if (!TestSupport::runOnAFullDisk(folder, "full", args, run, c.freeBytes))
            GTEST_SKIP() << "no tmpfs can be mounted here; the runner's tests pin this through the write hook";
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(TestSupport::readBytes(folder / "full" / "sprites.png"), oldSheet);
        EXPECT_EQ(TestSupport::readBytes(folder / "full" / "sprites.json"), oldJson);
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "full"))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"sprites.json", "sprites.png"}));
    }
}

TEST(BatchCommandRunTest, TimFilesReadInImageMagick) {
    if (!TestSupport::toolAvailable("identify")) GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 64, 32);
    const ProgramRun run = runIn(folder, {"--batch", "a.png", "--out", "o", "--format", "tim", "--palette", "PICO-8",
                                          "--pixel-size", "2", "--palette-file", "hex"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string info;
    EXPECT_EQ(TestSupport::runCommand("identify " + (folder / "o" / "a_processed.tim").string() + " 2>&1", &info), 0)
        << info;
    EXPECT_NE(info.find("32x16"), std::string::npos) << info;
    EXPECT_TRUE(fs::exists(folder / "o" / "a_processed.hex"));
}

// A looping link inside an input folder used to end the process with an
// uncaught exception, then failed the whole folder; now it is that entry's
// error line and the rest of the folder runs.
TEST(BatchCommandRunTest, AnEntryThatCannotBeCheckedIsOneFailedInput) {
    TempFolder folder;
    fs::create_directory(folder / "bad");
    TestSupport::writeSamplePng(folder / "bad" / "x.png", 8, 8);
    fs::create_symlink("loop.png", folder / "bad" / "loop.png");
    TestSupport::writeSamplePng(folder / "good.png", 8, 8);
    const ProgramRun run = runIn(folder, {"--batch", "bad", "good.png", "--out", "o"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "bad/loop.png: The file could not be checked: Too many levels of symbolic links\n");
    EXPECT_EQ(run.out, "bad/x.png -> o/x_processed.png\ngood.png -> o/good_processed.png\n");
}

// The user palette "Mine": red and blue.
Palette minePalette() {
    Palette mine;
    mine.name = "Mine";
    mine.colors = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    mine.isUser = true;
    assignPaletteId(mine, {}, true);
    return mine;
}

// The file's palette is named like a user palette: it comes in as a further
// palette and is the one used; the user's file is left alone.
TEST(BatchCommandRunTest, APaletteFileNamedLikeAUserPaletteIsImportedBesideIt) {
    TempFolder folder;
    const Palette mine = minePalette();
    fs::create_directory(folder / "user-data");
    const std::string userFile = nlohmann::json{{"palettes", userPalettesToJson({mine})}}.dump(2);
    TestSupport::writeBytes(folder / "user-data" / "user_palettes.json", userFile);
    TestSupport::writeBytes(folder / "mine.gpl", "GIMP Palette\nName: Mine\n#\n  0 128   0\tgreen\n255 255 255\twhite\n");
    TestSupport::writeSamplePng(folder / "a.png", 32, 32);

    const ProgramRun run = runIn(folder, {"--batch", "a.png", "--out", "o", "--palette", "mine.gpl"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<uint32_t> colors = colorsOf(folder / "o" / "a_processed.png");
    EXPECT_TRUE(within(colors, {0x008000, 0xFFFFFF}));
    EXPECT_EQ(TestSupport::readBytes(folder / "user-data" / "user_palettes.json"), userFile);
}

// An 8-bit RGB PNG (no alpha) of smooth gradients: thousands of colours.
void writeRgbGradientPng(const fs::path& path, int width, int height) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < width; ++x)
            rows.insert(rows.end(), {uint8_t(x * 255 / width), uint8_t(y * 255 / height), uint8_t((x + y) * 4)});
    }
    const std::vector<uint8_t> png = writePng(width, height, 8, 2, {}, {}, rows);
    TestSupport::writeBytes(path, std::string(png.begin(), png.end()));
}

// A recipe whose palette is not found used to run without it and say
// nothing (exit 0, the photo's own colours), while --palette with the same
// name refused. Now both stop with the same words and write nothing. A
// palette the recipe switches off need not be there.
TEST(BatchCommandRunTest, ARecipesPaletteThatIsNotFoundStopsTheRunAsThePaletteOptionDoes) {
    TempFolder folder;
    writeRgbGradientPng(folder / "photo.png", 64, 48);
    Preset recipe;
    recipe.name = "Mine";
    recipe.paletteName = "Mine";
    recipe.settings.pixelSize = 2;
    recipe.settings.paletteEnabled = true;
    TestSupport::writeBytes(folder / "mine.json", presetsToJson({recipe}).dump(2));
    recipe.settings.paletteEnabled = false;
    TestSupport::writeBytes(folder / "mine-off.json", presetsToJson({recipe}).dump(2));
    // An older recipe keeps only the palette's place in the list.
    TestSupport::writeBytes(folder / "number.json",
                            R"([{"name": "Old", "paletteIndex": 400, "settings": {"paletteEnabled": true}}])");
    const std::string userList = nlohmann::json{{"palettes", userPalettesToJson({minePalette()})}}.dump(2);
    const std::string noMine = "quorvel-mosaicor: No palette with that name or file: Mine\n";
    enum class Colours { Mine, Pico8, Own, None };
    struct Case {
        Args extra;
        bool userHasMine;
        std::string err;
        Colours colours;
    };
    const Case cases[] = {
        {{"--recipe", "mine.json"}, true, "", Colours::Mine},
        {{"--recipe", "mine.json"}, false, noMine, Colours::None},
        {{"--palette", "Mine"}, false, noMine, Colours::None},
        {{"--recipe", "mine.json", "--palette", "PICO-8"}, false, "", Colours::Pico8},
        {{"--recipe", "mine-off.json"}, false, "", Colours::Own},
        {{"--recipe", "number.json"}, true, "quorvel-mosaicor: No palette with that number: 400\n", Colours::None},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.extra) joined += a + " ";
        SCOPED_TRACE(joined + (c.userHasMine ? "(Mine saved)" : "(no user palettes)"));
        fs::remove_all(folder / "o");
        fs::remove_all(folder / "user-data");
        if (c.userHasMine) {
            fs::create_directory(folder / "user-data");
            TestSupport::writeBytes(folder / "user-data" / "user_palettes.json", userList);
        }
        Args args = {"--batch", "photo.png", "--out", "o"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProgramRun run = runIn(folder, args);
        EXPECT_EQ(run.err, c.err);
        if (c.colours == Colours::None) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(fs::exists(folder / "o"));
            continue;
        }
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "photo.png -> o/photo_processed.png\n");
        const std::vector<uint32_t> colours = colorsOf(folder / "o" / "photo_processed.png");
        if (c.colours == Colours::Mine) EXPECT_TRUE(within(colours, {0xFF0000, 0x0000FF}));
        if (c.colours == Colours::Pico8) EXPECT_TRUE(within(colours, pico8));
        if (c.colours == Colours::Own) EXPECT_GT(colours.size(), 16u);
    }
}

// A user palette whose file holds its name over 256 bytes long or with a
// line break is shown on one line and cut to 256 bytes. --palette with the
// name as the file holds it used to find nothing ("No palette with that
// name or file"), while the shown name, and a recipe's paletteName as the
// file holds it, found it; and a recipe's long name with a Windows line end
// found nothing either. The name asked for now goes through the rule the
// names read go through, for the option and for recipes alike.
TEST(BatchCommandRunTest, AUserPaletteIsFoundByTheNameItsFileHolds) {
    TempFolder folder;
    writeRgbGradientPng(folder / "photo.png", 64, 48);
    const std::string longName = "Warm\r\nEarth" + std::string(300, 'x');
    const std::string longShown = "Warm Earth" + std::string(246, 'x');
    const std::string brokenName = "Deep\nSea";
    Palette warm = minePalette();
    warm.name = longName;
    Palette sea = minePalette();
    sea.name = brokenName;
    sea.colors = {{0, 128, 0, 255}, {255, 255, 255, 255}};
    assignPaletteId(sea, {warm}, true);
    fs::create_directory(folder / "user-data");
    TestSupport::writeBytes(folder / "user-data" / "user_palettes.json",
                            nlohmann::json{{"palettes", userPalettesToJson({warm, sea})}}.dump(2));
    for (const auto& [file, name] : {std::pair{"warm.json", longName}, std::pair{"sea.json", brokenName}}) {
        Preset recipe;
        recipe.name = "Recipe";
        recipe.paletteName = name;
        recipe.settings.paletteEnabled = true;
        TestSupport::writeBytes(folder / file, presetsToJson({recipe}).dump(2));
    }
    const std::vector<uint32_t> warmColours = {0xFF0000, 0x0000FF}, seaColours = {0x008000, 0xFFFFFF};
    struct Case {
        const char* what;
        Args extra;
        std::vector<uint32_t> colours;
    };
    const Case cases[] = {
        {"long name as the file holds it", {"--palette", longName}, warmColours},
        {"long name as shown", {"--palette", longShown}, warmColours},
        {"long name in a recipe", {"--recipe", "warm.json"}, warmColours},
        {"line break as the file holds it", {"--palette", brokenName}, seaColours},
        {"line break as shown", {"--palette", "Deep Sea"}, seaColours},
        {"line break in a recipe", {"--recipe", "sea.json"}, seaColours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "o");
        Args args = {"--batch", "photo.png", "--out", "o"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProgramRun run = runIn(folder, args);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exitCode, 0);
        if (run.exitCode == 0) EXPECT_TRUE(within(colorsOf(folder / "o" / "photo_processed.png"), c.colours));
    }
}

// A recipe file whose first entry could not be read ran the next one
// without a word. One warning line now counts the entries skipped and names
// the entry used, by its place in the file and its name; the run goes on.
TEST(BatchCommandRunTest, BadRecipeEntriesAreCountedInOneLineThatNamesTheEntryUsed) {
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 16, 16);
    const std::string crisp = R"({"name": "Crisp", "settings": {"pixelSize": 4}})";
    const struct {
        const char* what;
        std::string recipe;
        std::string err;
    } cases[] = {
        {"the first entry of the wrong type", "[\"Soft\", " + crisp + "]",
         "quorvel-mosaicor: Bad entries skipped in recipe.json: 1. Used entry 2: \"Crisp\".\n"},
        {"members of the wrong type, then a number", R"([{"name": 5}, {"settings": "soft"}, 7, )" + crisp + "]",
         "quorvel-mosaicor: Bad entries skipped in recipe.json: 3. Used entry 4: \"Crisp\".\n"},
        {"a bad entry after the one used", "[" + crisp + R"(, {"name": ["Soft"]}])",
         "quorvel-mosaicor: Bad entries skipped in recipe.json: 1. Used entry 1: \"Crisp\".\n"},
        {"every entry readable", "[" + crisp + R"(, {"name": "Soft"}])", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "o");
        TestSupport::writeBytes(folder / "recipe.json", c.recipe);
        const ProgramRun run = runIn(folder, {"--batch", "a.png", "--out", "o", "--recipe", "recipe.json"});
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "a.png -> o/a_processed.png\n");
    }
}

// A relative user-data folder means the folder the command runs in, as it
// does for the window: the user's palettes are found there.
TEST(BatchCommandRunTest, ARelativeUserDataFolderMeansTheWorkingFolder) {
    TempFolder folder;
    const Palette mine = minePalette();
    fs::create_directories(folder / "work" / "my data");
    TestSupport::writeBytes(folder / "work" / "my data" / "user_palettes.json",
                            nlohmann::json{{"palettes", userPalettesToJson({mine})}}.dump(2));
    TestSupport::writeSamplePng(folder / "work" / "a.png", 16, 16);
    const ProgramRun run =
        TestSupport::runProgram(QUORVEL_BINARY, {"--batch", "a.png", "--out", "o", "--palette", "Mine"},
                                (folder / "work").string(), {{"QUORVEL_MOSAICOR_DATA_DIR", "my data"}});
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(within(colorsOf(folder / "work" / "o" / "a_processed.png"), {0xFF0000, 0x0000FF}));
}

// The command promises to save nothing of the user's, yet loading the user
// palettes moved an unreadable file aside (or copied one with bad entries)
// without a word. Now the file stays as it is and one warning says so.
TEST(BatchCommandRunTest, AUserPaletteFileThatCannotBeReadIsLeftAloneWithOneWarning) {
    const Palette mine = minePalette();
    nlohmann::json oneBadEntry = {{"palettes", userPalettesToJson({mine})}};
    oneBadEntry["palettes"].push_back(5);
    struct Case {
        const char* name;
        std::string file;
        const char* warning;
    };
    const Case cases[] = {
        {"not JSON", "{\"palettes\": [", "user_palettes.json could not be read."},
        {"no list", "{\"palettes\": 3}", "user_palettes.json could not be read."},
        {"one bad entry", oneBadEntry.dump(2), "user_palettes.json could not be read in full. Entries skipped: 1."},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        fs::create_directory(folder / "user-data");
        TestSupport::writeBytes(folder / "user-data" / "user_palettes.json", c.file);
        TestSupport::writeSamplePng(folder / "a.png", 16, 16);
        const ProgramRun run = runIn(folder, {"--batch", "a.png", "--out", "o", "--palette", "PICO-8"});
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_EQ(run.err, std::string("quorvel-mosaicor: ") + c.warning + "\n") << c.name;
        EXPECT_EQ(run.out, "a.png -> o/a_processed.png\n") << c.name;
        EXPECT_EQ(TestSupport::readBytes(folder / "user-data" / "user_palettes.json"), c.file) << c.name;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "user-data"))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << c.name;
    }
}

TEST(BatchCommandRunTest, NothingSavedMeansExitCodeOne) {
    TempFolder folder;
    const ProgramRun run = runIn(folder, {"--batch", "missing.png", "other.bmp", "--out", "o"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "missing.png: File not found.\nother.bmp: File not found.\n");
    EXPECT_EQ(run.out, "");
}

TEST(BatchCommandRunTest, ControlCharactersInNamesArePrintedEscaped) {
    TempFolder folder;
    const std::string name = "red\x1b]0;title\x07.png";
    TestSupport::writeSamplePng(folder / name, 16, 16);
    TestSupport::writeBytes(folder / "bad\x1b[2J.png", "not a png");
    const ProgramRun run = runIn(folder, {"--batch", name, "bad\x1b[2J.png", "--out", "out"});
    EXPECT_EQ(run.exitCode, 1);
    // Output names replace such characters themselves.
    EXPECT_EQ(run.out, "red\\x1B]0;title\\x07.png -> out/red_]0;title_processed.png\n");
    EXPECT_EQ(run.err, "bad\\x1B[2J.png: Could not read the image.\n");
    EXPECT_TRUE(fs::exists(folder / "out" / "red_]0;title_processed.png"));
}

// Files the batch refuses for a cause of their own, beside one it reads:
// an RLE-compressed BMP (only uncompressed ones are read), a good PNG with
// no memory for its pixels, which used to read as damaged, one read but
// with no memory for its export at --scale 8, which used to read as too
// large, and an empty GIF, which used to read as one that may be gone. The limit is the program's
// pixel-buffer seam: a sanitized build cannot run under an address-space
// limit.
TEST(BatchCommandRunTest, RefusedImagesSayWhy) {
    TempFolder folder;
    TestSupport::writeBytes(folder / "runs.bmp", TestBmp::asText(TestBmp::rle8()));
    TestSupport::writeBytes(folder / "plain.bmp", TestBmp::asText(TestBmp::plain()));
    TestSupport::writeSamplePng(folder / "photo.png", 1024, 1024);
    TestSupport::writeSamplePng(folder / "small.png", 256, 256);
    TestSupport::writeBytes(folder / "empty.gif", "");
    struct Case {
        Args args;
        const char* limit;  // QUORVEL_PIXEL_BUFFER_LIMIT; empty: none
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--batch", "runs.bmp", "plain.bmp", "--out", "o"}, "", "plain.bmp -> o/plain_processed.png\n",
         "runs.bmp: That BMP is RLE-compressed, which is not supported. Save it uncompressed.\n"},
        {{"--batch", "photo.png", "plain.bmp", "--out", "o", "--pixel-size", "1"}, "1048576",
         "plain.bmp -> o/plain_processed.png\n",
         "photo.png: Not enough memory to read that image. Close other programs and try again.\n"},
        {{"--batch", "small.png", "--out", "o", "--pixel-size", "1", "--scale", "8"}, "1048576", "",
         "small.png: Not enough memory to export that image. Close other programs and try again.\n"},
        {{"--batch", "empty.gif", "plain.bmp", "--out", "o"}, "", "plain.bmp -> o/plain_processed.png\n",
         "empty.gif: That file is empty: empty.gif\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = TestSupport::runProgram(
            QUORVEL_BINARY, c.args, folder.path(),
            {{"QUORVEL_MOSAICOR_DATA_DIR", (folder / "user-data").string()}, {"QUORVEL_PIXEL_BUFFER_LIMIT", c.limit}});
        EXPECT_EQ(run.exitCode, 1) << c.args[1];
        EXPECT_EQ(run.out, c.out) << c.args[1];
        EXPECT_EQ(run.err, c.err) << c.args[1];
        EXPECT_FALSE(fs::exists(folder / "o" / (fs::path(c.args[1]).stem().string() + "_processed.png")));
    }
}

// Past a file-size limit (ulimit -f) a write used to end the whole run by
// signal, without a word and with a temporary file left behind.
TEST(BatchCommandRunTest, AFileSizeLimitFailsThatOutputWithItsMessage) {
    TempFolder folder;
    TestSupport::writeSampleJpg(folder / "big.jpg", 512, 512);
    TestSupport::writeSampleJpg(folder / "small.jpg", 8, 8);
    // prlimit (util-linux) sets the limit in the child only.
    const ProgramRun run = TestSupport::runProgram(
        "/usr/bin/prlimit",
        {"--fsize=65536", "--", QUORVEL_BINARY, "--batch", "big.jpg", "small.jpg", "--out", "o", "--pixel-size", "1"},
        folder.path(), {{"QUORVEL_MOSAICOR_DATA_DIR", (folder / "user-data").string()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "big.jpg: The file could not be written. Check the folder.\n");
    EXPECT_EQ(run.out, "small.jpg -> o/small_processed.png\n");
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "o"))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"small_processed.png"});
}

// A grey-and-alpha PNG in which every pixel is fully transparent, as an
// image editor saves an empty layer.
void writeClearPng(const fs::path& path, int width, int height) {
    const std::vector<uint8_t> rows(size_t(height) * (1 + size_t(width) * 2), 0);
    const std::vector<uint8_t> png = writePng(width, height, 8, 4, {}, {}, rows);
    TestSupport::writeBytes(path, std::string(png.begin(), png.end()));
}

// Such an image stores no visible colour; its palette file used to be refused
// as one of "over 256 colors", and the image itself was not written.
TEST(BatchCommandRunTest, AFullyTransparentImageIsWrittenWithAPaletteFileOfNoColours) {
    struct Case {
        const char* format;
        const char* kind;
        const char* image;
        const char* paletteFile;
        std::string text;
    };
    const Case cases[] = {
        {"indexed-png", "hex", "clear_processed.png", "clear_processed.hex", ""},
        {"tim", "pal", "clear_processed.tim", "clear_processed.pal", "JASC-PAL\r\n0100\r\n0\r\n"},
        {"aseprite", "gpl", "clear_processed.aseprite", "clear_processed.gpl",
         "GIMP Palette\nName: clear_processed\nColumns: 16\n#\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TempFolder folder;
        writeClearPng(folder / "clear.png", 4, 4);
        const ProgramRun run =
            runIn(folder, {"--batch", "clear.png", "--out", "o", "--format", c.format, "--palette-file", c.kind});
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, std::string("clear.png -> o/") + c.image + "\n");
        EXPECT_TRUE(fs::is_regular_file(folder / "o" / c.image));
        ASSERT_TRUE(fs::is_regular_file(folder / "o" / c.paletteFile));
        EXPECT_EQ(TestSupport::readBytes(folder / "o" / c.paletteFile), c.text);
    }
}

// The suffix goes into each file name: "/.." in it used to lead out of --out.
TEST(BatchCommandRunTest, ASuffixCannotLeadOutOfTheOutputFolder) {
    TempFolder folder;
    fs::create_directories(folder / "work" / "a");
    TestSupport::writeSamplePng(folder / "work" / "a.png", 16, 16);
    // "o/a" exists, so the unsafe path o/a/../../x.png could be written.
    fs::create_directories(folder / "work" / "o" / "a");
    const ProgramRun run = TestSupport::runProgram(
        QUORVEL_BINARY, {"--batch", "a.png", "--out", "o", "--suffix", "/../../x"}, (folder / "work").string(),
        {{"QUORVEL_MOSAICOR_DATA_DIR", (folder / "user-data").string()}});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "a.png -> o/a_.._.._x.png\n");
    EXPECT_TRUE(fs::is_regular_file(folder / "work" / "o" / "a_.._.._x.png"));
    EXPECT_FALSE(fs::exists(folder / "work" / "x.png"));
    EXPECT_FALSE(fs::exists(folder / "x.png"));
}

// A dither without a palette wrote the same bytes as none and said nothing,
// though the help says it needs one. It is still no error.
TEST(BatchCommandRunTest, ADitherWithoutAPaletteSaysSoOnceAndTheRunSucceeds) {
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 32, 32);
    TestSupport::writeSamplePng(folder / "b.png", 24, 24, 2);
    Preset limited;
    limited.name = "Few";
    limited.settings.limitColorsEnabled = true;
    limited.settings.limitColors = 4;
    TestSupport::writeBytes(folder / "few.json", presetsToJson({limited}).dump(2));
    const std::string warning =
        "quorvel-mosaicor: Dithering needs a palette or a color limit, so none was applied.\n";
    struct Case {
        Args extra;
        std::string err;
    };
    const Case cases[] = {
        {{"--dither", "bayer-4"}, warning},
        {{"--dither", "floyd-steinberg", "--pixel-size", "2"}, warning},
        {{"--dither", "none"}, ""},
        {{"--dither", "bayer-4", "--palette", "PICO-8"}, ""},
        {{"--dither", "bayer-4", "--recipe", "few.json"}, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.extra) joined += a + " ";
        SCOPED_TRACE(joined);
        fs::remove_all(folder / "o");
        Args args = {"--batch", "a.png", "b.png", "--out", "o"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProgramRun run = runIn(folder, args);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "a.png -> o/a_processed.png\nb.png -> o/b_processed.png\n");
    }
    // What a dither without a palette writes is what no dither writes.
    const ProgramRun plain = runIn(folder, {"--batch", "a.png", "--out", "plain"});
    const ProgramRun dithered = runIn(folder, {"--batch", "a.png", "--out", "dithered", "--dither", "bayer-4"});
    ASSERT_EQ(plain.exitCode, 0);
    ASSERT_EQ(dithered.exitCode, 0);
    EXPECT_EQ(TestSupport::readBytes(folder / "dithered" / "a_processed.png"),
              TestSupport::readBytes(folder / "plain" / "a_processed.png"));
}

// Files under a folder, by their paths relative to it.
std::vector<std::string> filesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// --suffix beside --name and --palette-file with a PNG changed nothing and
// said nothing. Each now says so on its own line, as the dither does, and
// the run still succeeds. So do the atlas options without an atlas, a
// palette file for a GIF, and a layout whose import file the format does
// not get (its folders still apply).
TEST(BatchCommandRunTest, OptionsWithoutEffectSaySoAndTheRunSucceeds) {
    TempFolder folder;
    TestSupport::writeSamplePng(folder / "a.png", 32, 32);
    writeTwoColourGif(folder / "b.gif");
    const std::string prefix = "quorvel-mosaicor: ";
    struct Case {
        Args inputs;
        Args extra;
        std::string out;
        std::string err;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {{"a.png"}, {"--suffix", "_small", "--name", "{name}-px"}, "a.png -> o/a-px.png\n",
         prefix + "--name gives the whole file name, so --suffix was not applied.\n", {"a-px.png"}},
        {{"a.png"}, {"--palette-file", "gpl", "--dither", "bayer-4"}, "a.png -> o/a_processed.png\n",
         prefix + "--palette-file needs --format indexed-png, tim or aseprite, so no palette file was written.\n" +
             prefix + "Dithering needs a palette or a color limit, so none was applied.\n",
         {"a_processed.png"}},
        {{"a.png"}, {"--suffix", "_small", "--atlas", "sheet"}, "a.png -> o/sheet.png\n",
         prefix + "--atlas gives the whole file name, so --suffix was not applied.\n", {"sheet.json", "sheet.png"}},
        {{"a.png"}, {"--atlas-padding", "4", "--atlas-extrude", "2"}, "a.png -> o/a_processed.png\n",
         prefix + "--atlas-padding needs --atlas, so it was not applied.\n" + prefix +
             "--atlas-extrude needs --atlas, so it was not applied.\n",
         {"a_processed.png"}},
        {{"a.png", "b.gif"}, {"--format", "indexed-png", "--palette", "PICO-8", "--palette-file", "gpl"},
         "a.png -> o/a_processed.png\nb.gif -> o/b_processed.gif\n",
         prefix + "--palette-file applies to still images only, so no palette file was written for GIF inputs.\n",
         {"a_processed.gpl", "a_processed.png", "b_processed.gif"}},
        {{"a.png"}, {"--format", "tim", "--palette", "PICO-8", "--layout", "unity"},
         "a.png -> o/Assets/Textures/a_processed.tim\n",
         prefix + "--layout unity writes its import file only with --format png or indexed-png, so none was "
                  "written.\n",
         {"Assets/Textures/a_processed.tim"}},
        {{"a.png"}, {"--format", "aseprite", "--layout", "godot"}, "a.png -> o/art/textures/a_processed.aseprite\n",
         prefix + "--layout godot writes its import file only with --format png or indexed-png, so none was "
                  "written.\n",
         {"art/textures/a_processed.aseprite"}},
        // A layout without an import file loses nothing with any format.
        {{"a.png"}, {"--format", "tim", "--palette", "PICO-8", "--layout", "unreal"},
         "a.png -> o/Textures/a_processed.tim\n", "", {"Textures/a_processed.tim"}},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.extra) joined += a + " ";
        SCOPED_TRACE(joined);
        fs::remove_all(folder / "o");
        Args args = {"--batch"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        args.insert(args.end(), {"--out", "o"});
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProgramRun run = runIn(folder, args);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(filesUnder(folder / "o"), c.files);
    }
}

// A run that wrote nothing used to leave the output folder it had made,
// empty, behind. Folders that were there before stay.
TEST(BatchCommandRunTest, ARunThatWritesNothingTakesAwayTheFoldersItMade) {
    struct Case {
        Args args;
        std::vector<std::string> gone;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{"--batch", "missing.png", "--out", "o"}, {"o"}, {}},
        {{"--batch", "a.png", "--out", "deep/er/o/", "--palette", "No Such Palette"}, {"deep"}, {}},
        {{"--batch", "a.png", "--out", "o", "--recipe", "missing.json"}, {"o"}, {}},
        // The layout's texture folder goes with it.
        {{"--batch", "missing.png", "--out", "u", "--layout", "unity"}, {"u"}, {}},
        {{"--batch", "missing.png", "--out", "there"}, {}, {"there"}},
        {{"--batch", "missing.png", "--out", "there/new/o"}, {"there/new"}, {"there"}},
        // One file written keeps the folders that lead to it.
        {{"--batch", "a.png", "missing.png", "--out", "w/o"}, {}, {"w/o/a_processed.png"}},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        TempFolder folder;
        TestSupport::writeSamplePng(folder / "a.png", 16, 16);
        fs::create_directory(folder / "there");
        const ProgramRun run = runIn(folder, c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err, "");
        for (const std::string& name : c.gone) EXPECT_FALSE(fs::exists(folder / name)) << name;
        for (const std::string& name : c.kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
    }
}

}  // namespace
