/*
 * Exercises TextureExport on real files in a temporary folder: scaleForExport's size and scale
 * limits, exportFormatFromExtension's choice of format and path, and writeTextureFile's refusals,
 * pixel changes and the side files it puts beside a texture. The failure cases show
 * writeTextureFile writing the texture first, then the palette file, then the engine import file,
 * and a failure in one keeps the files already written. Each failure comes back both as error text
 * and as a WriteFailure kind in the returned WriteResult, which also converts to bool. The last
 * test checks which processed image exportImage and exportSharedImage hand out.
 */
#include "export/texture_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "io/encode_image.h"
#include "io/export_names.h"
#include "io/safe_file.h"
#include "palettes/palette_files.h"
#include "platform/process_state.h"
#include "support/aseprite_parse.h"
#include "support/external_tool.h"
#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;
using TextureExport::TextureWriteOptions;

namespace {

// The readers below take bytes, so the file's contents are read as a string and copied into a byte
// vector.
std::vector<uint8_t> fileBytes(const fs::path& path) {
    const std::string text = TestSupport::readBytes(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Scales 1, 2, 4 and 8 pass, while 0, 3 and 16 come back as an empty image whose sides read 0, the
// same as a result over the pixel limit. 4096 at 4x is 16384 per side, 256 Mi pixels, so it is
// refused; 2048 at 4x is 8192, 64 Mi pixels, and passes, so the limit includes its bound.
TEST(TextureFiles, ScaleForExportKeepsWithinTheImageLimits) {
    struct Case {
        int side;
        int scale;
        int expectedSide;  // 0: refused
    };
    const Case cases[] = {
        {3, 1, 3},  {3, 2, 6},  {3, 8, 24}, {3, 3, 0}, {3, 0, 0}, {3, 16, 0},
        // 16384 x 16384 is beyond 64 Mi pixels; 8192 x 8192 is exactly the limit.
        {4096, 4, 0}, {2048, 4, 8192},
    };
    for (const Case& c : cases) {
        const TestImage image = TestImages::solid(c.side, c.side, {10, 20, 30, 255});
        const OwnedImage scaled = TextureExport::scaleForExport(image.image, c.scale);
        EXPECT_EQ(scaled.width(), c.expectedSide) << c.side << " x" << c.scale;
        EXPECT_EQ(scaled.height(), c.expectedSide) << c.side << " x" << c.scale;
    }
    // An empty source gives an empty result even at scale 1.
    EXPECT_TRUE(TextureExport::scaleForExport(Image{}, 1).empty());
}

// Each source pixel becomes a 2 x 2 block: (1,1) lies in the block of source pixel (0,0), and
// (2,0) and (3,1) in that of (1,0), with its alpha of 128 kept as is.
TEST(TextureFiles, UpscaleMakesBlocksOfEqualPixels) {
    const TestImage image = TestImages::fromPixels(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 128}});
    TestImage scaled(TextureExport::scaleForExport(image.image, 2));
    ASSERT_EQ(scaled.width(), 4);
    EXPECT_EQ(scaled.at(1, 1), (Color{255, 0, 0, 255}));
    EXPECT_EQ(scaled.at(2, 0), (Color{0, 0, 255, 128}));
    EXPECT_EQ(scaled.at(3, 1), (Color{0, 0, 255, 128}));
}

// An extension already on the path decides the format, in any letter case: .png keeps IndexedPng,
// turns Tim into IndexedPng and Aseprite into Png, .ASE means Aseprite and .tim means Tim. A path
// without one gets the requested format's extension appended. An unknown extension returns false,
// sets the error text and leaves path and format as they were.
TEST(TextureFiles, FormatFromTheChosenExtension) {
    struct Case {
        std::string path;
        ExportFormat format;
        bool ok;
        std::string expectedPath;
        ExportFormat expectedFormat;
    };
    const Case cases[] = {
        {"out/tex", ExportFormat::Tim, true, "out/tex.tim", ExportFormat::Tim},
        {"out/tex", ExportFormat::Aseprite, true, "out/tex.aseprite", ExportFormat::Aseprite},
        {"out/tex", ExportFormat::IndexedPng, true, "out/tex.png", ExportFormat::IndexedPng},
        {"a.png", ExportFormat::Tim, true, "a.png", ExportFormat::IndexedPng},
        {"a.png", ExportFormat::Aseprite, true, "a.png", ExportFormat::Png},
        {"a.PNG", ExportFormat::IndexedPng, true, "a.PNG", ExportFormat::IndexedPng},
        {"a.ASE", ExportFormat::Png, true, "a.ASE", ExportFormat::Aseprite},
        {"name.tim", ExportFormat::Png, true, "name.tim", ExportFormat::Tim},
        {"a.jpg", ExportFormat::Png, false, "a.jpg", ExportFormat::Png},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        ExportFormat format = c.format;
        std::string error;
        // path and format are in-out arguments, so each case starts from its own copies.
        EXPECT_EQ(TextureExport::exportFormatFromExtension(path, format, &error), c.ok) << c.path;
        EXPECT_EQ(path, c.expectedPath);
        EXPECT_EQ(format, c.expectedFormat) << c.path;
        EXPECT_EQ(error, c.ok ? "" : "Only PNG, TIM and Aseprite export are supported.");
    }
}

// Every case must leave no file behind; a scale of 3 is reported with the same too-large text and
// kind as an export over the pixel limit.
TEST(TextureFiles, WriteRefusesWhatCannotBeExported) {
    TempFolder folder;
    const std::string path = (folder / "t.png").string();
    const TestImage big = TestImages::solid(4096, 4096, {1, 2, 3, 255});
    const TestImage small = TestImages::solid(4, 4, {1, 2, 3, 255});
    struct Case {
        const Image* image;
        int scale;
        size_t bufferLimit;  // bytes a pixel buffer may have; 0: no limit
        const char* error;
        WriteFailure failure;  // what a caller without the text is told
    };
    const Image none{};
    // Memory that ran out used to read as an export too large, even at 1x.
    const char* noMemory = "Not enough memory to export that image. Close other programs and try again.";
    const char* tooLarge = "The export is too large. Lower Export Scale.";
    const Case cases[] = {
        {&none, 1, 0, "The texture has no processed image.", WriteFailure::Other},
        {&big.image, 4, 0, tooLarge, WriteFailure::TooLarge},
        {&small.image, 3, 0, tooLarge, WriteFailure::TooLarge},
        {&small.image, 1, 1, noMemory, WriteFailure::OutOfMemory},          // no copy
        {&small.image, 2, 4 * 4 * 4, noMemory, WriteFailure::OutOfMemory},  // the copy at 1x would fit, not the 8 x 8 one
        {&small.image, 1, 4 * 4 * 4, noMemory, WriteFailure::OutOfMemory},  // a copy, but not the encoder's rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The limit is installed through a Scoped object declared inside the loop, one per case,
        // and a pixel buffer larger than it is reported as running out of memory.
        const ProcessState::Scoped<size_t> limit(&ProcessState::TestHooks::pixelBufferLimit, c.bufferLimit);
        std::string error;
        EXPECT_EQ(TextureExport::writeTextureFile(*c.image, path, c.scale, ExportFormat::Png, {}, &error).failure, c.failure);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(fs::exists(path));
    }
}

// With flipGreen set on a normal map, green becomes 255 minus green: 0 turns into 255 and 200 into
// 55, while red, blue and alpha, including the 128, stay as they were.
TEST(TextureFiles, GreenInversionTouchesOnlyGreen) {
    TempFolder folder;
    const std::string path = (folder / "n.png").string();
    const TestImage image = TestImages::fromPixels(2, 1, {{10, 0, 30, 255}, {40, 200, 60, 128}});
    TextureWriteOptions options;
    options.flipGreen = true;
    options.textureKind = EngineImport::TextureKind::NormalMap;
    std::string error;
    ASSERT_TRUE(TextureExport::writeTextureFile(image.image, path, 1, ExportFormat::Png, options, &error)) << error;
    // The written PNG is decoded back to RGBA bytes, so the check covers the encoded file and not
    // an in-memory copy.
    const TestSupport::DecodedPng png = TestSupport::decodePng(fileBytes(path));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.rgba, (std::vector<uint8_t>{10, 255, 30, 255, 40, 55, 60, 128}));
    // The caller's image is not changed.
    EXPECT_EQ(image.at(1, 0), (Color{40, 200, 60, 128}));
}

// Which side files appear beside each format under each layout.
TEST(TextureFiles, SideFilesByFormatAndLayout) {
    // A palette file appears only beside the indexed formats, IndexedPng and Tim, named after the
    // texture with the kind's extension; a plain Png asked for a Gpl gets none. Unity adds
    // name.png.meta and Godot name.png.import beside a PNG, but the TIM under Unity and the
    // Aseprite file under Godot get no import file, nor does any file under Custom, Unreal or
    // Blender.
    struct Case {
        const char* name;
        ExportFormat format;
        PaletteFileKind paletteFile;
        EngineLayoutId layout;
        std::vector<std::string> expected;  // every file in the folder
    };
    const Case cases[] = {
        {"a.png", ExportFormat::Png, PaletteFileKind::Gpl, EngineLayoutId::Unity, {"a.png", "a.png.meta"}},
        {"a.png", ExportFormat::IndexedPng, PaletteFileKind::Gpl, EngineLayoutId::Godot,
         {"a.gpl", "a.png", "a.png.import"}},
        {"a.png", ExportFormat::IndexedPng, PaletteFileKind::Hex, EngineLayoutId::Custom, {"a.hex", "a.png"}},
        {"a.tim", ExportFormat::Tim, PaletteFileKind::Pal, EngineLayoutId::Unity, {"a.pal", "a.tim"}},
        {"a.aseprite", ExportFormat::Aseprite, PaletteFileKind::None, EngineLayoutId::Godot, {"a.aseprite"}},
        {"a.png", ExportFormat::Png, PaletteFileKind::None, EngineLayoutId::Unreal, {"a.png"}},
        {"a.png", ExportFormat::Png, PaletteFileKind::None, EngineLayoutId::Blender, {"a.png"}},
    };
    const TestImage image = TestImages::pattern(8, 6, true);
    for (const Case& c : cases) {
        TempFolder folder;
        TextureWriteOptions options;
        options.paletteFileKind = c.paletteFile;
        options.engine = c.layout;
        std::string error;
        EXPECT_TRUE(
            TextureExport::writeTextureFile(image.image, (folder / c.name).string(), 2, c.format, options, &error))
            << error;
        EXPECT_EQ(folder.entries(), c.expected) << c.name << " layout " << ExportNames::engineLayoutName(c.layout);
    }
}

// A texture with no visible pixel was refused as one of over 256 colours,
// and neither it nor its palette file was written.
TEST(TextureFiles, AFullyTransparentTextureIsWrittenWithAPaletteFileOfNoColours) {
    // Color{} fills every pixel as the fully transparent colour; the palette file written must
    // match writePaletteText's output for an empty palette under the base name a.
    const TestImage clear = TestImages::solid(8, 8, Color{});
    const struct {
        const char* name;
        ExportFormat format;
        PaletteFileKind paletteFile;
        const char* paletteName;
    } cases[] = {
        {"a.png", ExportFormat::IndexedPng, PaletteFileKind::Gpl, "a.gpl"},
        {"a.tim", ExportFormat::Tim, PaletteFileKind::Hex, "a.hex"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        TextureWriteOptions options;
        options.paletteFileKind = c.paletteFile;
        std::string error;
        EXPECT_TRUE(
            TextureExport::writeTextureFile(clear.image, (folder / c.name).string(), 1, c.format, options, &error))
            << c.name << ": " << error;
        // Both files exist, the palette listed before the texture, so the colour count did not
        // stop the write.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{c.paletteName, c.name}));
        EXPECT_EQ(TestSupport::readBytes(folder / c.paletteName),
                  PaletteFiles::writePaletteText({}, c.paletteFile, "a"));
    }
}

// Each written file reads back in a reader that is not ours.
TEST(TextureFiles, WrittenFilesReadBack) {
    // pngcheck and identify are used only when installed, so those checks are skipped on machines
    // without them; the Aseprite file is always checked by the test's own parser.
    TempFolder folder;
    const TestImage image = TestImages::pattern(20, 12, true);
    std::string error;
    for (const char* name : {"a.png", "b.png"}) {
        // a.png goes out as plain Png and b.png as IndexedPng.
        const ExportFormat format = name[0] == 'a' ? ExportFormat::Png : ExportFormat::IndexedPng;
        ASSERT_TRUE(TextureExport::writeTextureFile(image.image, (folder / name).string(), 2, format, {}, &error))
            << error;
        if (TestSupport::toolAvailable("pngcheck")) {
            std::string report;
            EXPECT_TRUE(TestSupport::pngcheckPasses((folder / name).string(), &report)) << report;
        }
    }
    ASSERT_TRUE(
        TextureExport::writeTextureFile(image.image, (folder / "c.tim").string(), 4, ExportFormat::Tim, {}, &error))
        << error;
    if (TestSupport::toolAvailable("identify")) {
        std::string info;
        EXPECT_EQ(TestSupport::runCommand("identify " + (folder / "c.tim").string() + " 2>&1", &info), 0) << info;
        // The 20 x 12 pattern at scale 4 must read back as 80 x 48.
        EXPECT_NE(info.find("80x48"), std::string::npos) << info;
    }
    ASSERT_TRUE(TextureExport::writeTextureFile(image.image, (folder / "d.aseprite").string(), 1,
                                                ExportFormat::Aseprite, {}, &error))
        << error;
    const TestSupport::ParsedAseprite ase = TestSupport::parseAseprite(fileBytes(folder / "d.aseprite"));
    // Depth 8 means an indexed file, and at scale 1 the cel holds one index for each of the 240
    // source pixels.
    ASSERT_EQ(ase.depth, 8);
    ASSERT_EQ(ase.celPixels.size(), 20u * 12u);
    for (int i = 0; i < 20 * 12; ++i) {
        const Color p = image.at(i % 20, i / 20);
        // Pixels are row-major, so index i is pixel (i % 20, i / 20); any pixel of alpha 0 must
        // map to Color{} whatever its other channels.
        ASSERT_EQ(ase.palette[ase.celPixels[size_t(i)]], p.a == 0 ? Color{} : p) << i;
    }
}

TEST(TextureFiles, FailuresKeepWhatWasWrittenBeforeThem) {
    TempFolder folder;
    const TestImage image = TestImages::pattern(4, 4);
    std::string error;

    // The import file's name is taken by a folder: the texture written
    // before it stays, and the error names the file that failed.
    fs::create_directory(folder / "a.png.meta");
    // The Unity layout makes the export write a.png.meta, whose name the folder created above
    // occupies.
    TextureWriteOptions unity;
    unity.engine = EngineLayoutId::Unity;
    EXPECT_FALSE(
        TextureExport::writeTextureFile(image.image, (folder / "a.png").string(), 1, ExportFormat::Png, unity, &error));
    EXPECT_EQ(error, "The engine import file a.png.meta could not be written.");
    EXPECT_TRUE(fs::exists(folder / "a.png"));

    // A missing folder: nothing written, the folder advice.
    EXPECT_FALSE(TextureExport::writeTextureFile(image.image, (folder / "none" / "b.png").string(), 1,
                                                 ExportFormat::Png, {}, &error));
    EXPECT_EQ(error, "The file could not be written. Check the folder.");

    // Indexed PNG of too many colours: the encoder's own text, and a cause
    // the caller can tell from a failed write.
    const TestImage busy = TestImages::noise(32, 32, 7);
    EXPECT_EQ(TextureExport::writeTextureFile(busy.image, (folder / "c.png").string(), 1, ExportFormat::IndexedPng,
                                              {}, &error)
                  .failure,
              WriteFailure::TooManyColors);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(folder / "c.png"));

    // Cancelled before writing: nothing, and no error text.
    std::atomic<bool> cancel{true};
    // The stale text shows that the cancelled call clears the error rather than leaving it
    // untouched.
    error = "stale";
    EXPECT_EQ(TextureExport::writeTextureFile(image.image, (folder / "d.png").string(), 1, ExportFormat::Png, {},
                                              &error, &cancel)
                  .failure,
              WriteFailure::Canceled);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(fs::exists(folder / "d.png"));
}

// Each file of a texture export says why it failed: a full disk only when
// its own write met one, else the file that could not be written.
TEST(TextureFiles, AFailedFileNamesItsCause) {
    // Each case makes one file's Write or Replace step fail; a Write failure is reported as
    // DiskFull and a Replace failure as Other. The files left show the order texture, palette,
    // import file, and that neither step leaves a partial or temporary file in the folder.
    const TestImage image = TestImages::pattern(4, 4);
    struct Case {
        const char* failingFile;  // a part of the name of the one file whose write fails
        SafeFileFaults::Step step;
        std::string error;
        std::vector<std::string> left;  // the files there afterwards
    };
    const Case cases[] = {
        {"t.png", SafeFileFaults::Step::Write, "The file could not be written: the disk is full.", {}},
        {"t.png", SafeFileFaults::Step::Replace, "The file could not be written. Check the folder.", {}},
        {".gpl", SafeFileFaults::Step::Write, "t.gpl could not be written: the disk is full.", {"t.png"}},
        {".gpl", SafeFileFaults::Step::Replace, "The palette file t.gpl could not be written.", {"t.png"}},
        {".meta", SafeFileFaults::Step::Write, "t.png.meta could not be written: the disk is full.", {"t.gpl", "t.png"}},
        {".meta", SafeFileFaults::Step::Replace, "The engine import file t.png.meta could not be written.",
         {"t.gpl", "t.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failingFile) + ": " + c.error);
        TempFolder folder;
        TextureWriteOptions options;
        options.engine = EngineLayoutId::Unity;
        options.paletteFileKind = PaletteFileKind::Gpl;
        std::string error;
        // The substring t.png also occurs in t.png.meta, but the texture is written first and its
        // failure ends the export before the import file.
        const TestSupport::FailingWrites fault(c.step, c.failingFile);
        const WriteResult written = TextureExport::writeTextureFile(
            image.image, (folder / "t.png").string(), 1, ExportFormat::IndexedPng, options, &error);
        EXPECT_EQ(written.failure,
                  c.step == SafeFileFaults::Step::Write ? WriteFailure::DiskFull : WriteFailure::Other);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(folder.entries(), c.left);
        // The texture is the caller's file; a side file is named in the result.
        const std::string failing = c.failingFile;
        // written.file stays empty when the texture fails and holds the full path of the side file
        // otherwise.
        EXPECT_EQ(written.file, failing == "t.png" ? "" : (folder / (failing == ".gpl" ? "t.gpl" : "t.png.meta")).string());
    }
}

// exportImage returns the cells image once the entry has one and the full processed image before
// that; the address comparisons show it returns a reference into the entry, not a copy.
// exportSharedImage picks by ExportSize: Native gives the 2 x 2 cells, Source the 8 x 8 image.
TEST(TextureFiles, ExportImageFollowsExportSize) {
    TextureEntry entry;
    TestImage full = TestImages::solid(8, 8, {1, 1, 1, 255});
    Image fullImage = full.release();
    adoptImage(entry.processed.image, fullImage);
    EXPECT_EQ(&TextureExport::exportImage(entry), &entry.processed.image.image);  // no cells yet
    TestImage cells = TestImages::solid(2, 2, {1, 1, 1, 255});
    Image cellImage = cells.release();
    adoptImage(entry.processed.cells, cellImage);
    EXPECT_EQ(&TextureExport::exportImage(entry), &entry.processed.cells.image);
    EXPECT_EQ(TextureExport::exportSharedImage(entry, ExportSize::Native).image.width, 2);
    EXPECT_EQ(TextureExport::exportSharedImage(entry, ExportSize::Source).image.width, 8);
}

}  // namespace
