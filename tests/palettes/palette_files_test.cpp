/*
 * Checks the palette file writers: the GIMP, JASC and hex text forms, the 772-byte colour table,
 * the swatch PNG, the path given to a palette file, and the palette file written beside an image
 * export. Text output is compared byte for byte, limits on colour counts and image size are probed
 * at their edges, and failures are checked to leave no file behind and to give the expected error
 * text. Files go to a temporary folder whose entries are listed to prove nothing extra was
 * written.
 */
#include "palettes/palette_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "io/encode_image.h"
#include "io/safe_file.h"
#include "support/test_images.h"
#include "support/external_tool.h"
#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

using namespace PaletteFiles;

namespace {

// Two colours whose channels need one, two and three digits, so padding and hex case show.
const std::vector<Color> retro = {{255, 0, 0, 255}, {0, 128, 255, 255}};

// ramp(i) is {i, 3i mod 256, 255 - i, 255}; for example entry 200 is {200, 88, 55}.
std::vector<Color> ramp(int count) {
    std::vector<Color> out;
    for (int i = 0; i < count; ++i) out.push_back(Color{uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 255});
    return out;
}

Palette paletteOf(std::string name, std::vector<Color> colors) {
    Palette p;
    p.name = std::move(name);
    p.colors = std::move(colors);
    return p;
}

// Raw file bytes as unsigned values, for indexing the binary table.
std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
    const std::string s = TestSupport::readBytes(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(PaletteFiles, TextForms) {
    // GIMP rows right-align each channel in three columns, then a tab and uppercase #RRGGBB; JASC
    // uses CRLF lines with the colour count; hex is lowercase with one colour per line.
    EXPECT_EQ(writePaletteText(retro, PaletteFileKind::Gpl, "Retro"),
              "GIMP Palette\nName: Retro\nColumns: 16\n#\n255   0   0\t#FF0000\n  0 128 255\t#0080FF\n");
    EXPECT_EQ(writePaletteText(retro, PaletteFileKind::Pal, "Retro"), "JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 128 255\r\n");
    EXPECT_EQ(writePaletteText(retro, PaletteFileKind::Hex, "Retro"), "ff0000\n0080ff\n");
    EXPECT_EQ(writePaletteText(retro, PaletteFileKind::None, "Retro"), "");
    // Kind 4 is outside the known kinds and, like None, yields empty text.
    EXPECT_EQ(writePaletteText(retro, PaletteFileKind(4), "Retro"), "");
    // Alpha is never written.
    EXPECT_EQ(writePaletteText({{1, 2, 3, 0}}, PaletteFileKind::Hex, ""), "010203\n");
}

TEST(PaletteFiles, SaveTextFormsWithCleanName) {
    TestSupport::TempFolder dir;
    // Tab, newline and the 0x7F byte each become a space, giving "Re tro X ", while the JASC form
    // carries no name at all.
    const Palette p = paletteOf("Re\ttro\nX\x7F", retro);
    ASSERT_TRUE(savePaletteAs(p, PaletteSaveForm::Gimp, (dir / "p.gpl").string()));
    EXPECT_EQ(TestSupport::readBytes(dir / "p.gpl"), writePaletteText(retro, PaletteFileKind::Gpl, "Re tro X "));
    ASSERT_TRUE(savePaletteAs(p, PaletteSaveForm::Hex, (dir / "p.hex").string()));
    EXPECT_EQ(TestSupport::readBytes(dir / "p.hex"), "ff0000\n0080ff\n");
    ASSERT_TRUE(savePaletteAs(p, PaletteSaveForm::Jasc, (dir / "p.pal").string()));
    EXPECT_EQ(TestSupport::readBytes(dir / "p.pal"), writePaletteText(retro, PaletteFileKind::Pal, ""));

    // Save forms 5 and -1 are out of range and fail.
    EXPECT_FALSE(savePaletteAs(p, PaletteSaveForm(5), (dir / "x").string()));
    EXPECT_FALSE(savePaletteAs(p, PaletteSaveForm(-1), (dir / "x").string()));
    // A palette with no colours is refused.
    EXPECT_FALSE(savePaletteAs(paletteOf("empty", {}), PaletteSaveForm::Hex, (dir / "y").string()));
    EXPECT_FALSE(savePaletteAs(p, PaletteSaveForm::Hex, (dir / "no" / "such" / "folder.hex").string()));
    // None of the failed saves left a file behind.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"p.gpl", "p.hex", "p.pal"}));
}

TEST(PaletteFiles, ColourTable) {
    TestSupport::TempFolder dir;
    ASSERT_TRUE(savePaletteAs(paletteOf("full", ramp(256)), PaletteSaveForm::Act, (dir / "full.act").string()));
    const std::vector<uint8_t> full = bytesOf(dir / "full.act");
    // 256 entries of three bytes make 768 bytes, plus four trailing bytes; the trailer begins with
    // the count as two big-endian bytes, 1 and 0 for 256.
    ASSERT_EQ(full.size(), 772u);
    EXPECT_EQ(std::vector<uint8_t>(full.end() - 4, full.end()), (std::vector<uint8_t>{1, 0, 255, 255}));
    EXPECT_EQ(full[3 * 200], 200);
    // 3 * 200 wraps to 88 in uint8_t, matching the wrapped ramp value.
    EXPECT_EQ(full[3 * 200 + 1], uint8_t(600));
    EXPECT_EQ(full[3 * 200 + 2], 55);

    ASSERT_TRUE(savePaletteAs(paletteOf("three", ramp(3)), PaletteSaveForm::Act, (dir / "three.act").string()));
    const std::vector<uint8_t> three = bytesOf(dir / "three.act");
    ASSERT_EQ(three.size(), 772u);
    // The table is always 772 bytes; three colours give a count of 0 and 3, and entries past the
    // last colour are zero.
    EXPECT_EQ(std::vector<uint8_t>(three.end() - 4, three.end()), (std::vector<uint8_t>{0, 3, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(three.begin(), three.begin() + 9),
              (std::vector<uint8_t>{0, 0, 255, 1, 3, 254, 2, 6, 253}));
    for (size_t i = 9; i < 768; ++i) ASSERT_EQ(three[i], 0) << i;

    // 257 colours do not fit the table, and no file is created.
    EXPECT_FALSE(savePaletteAs(paletteOf("big", ramp(257)), PaletteSaveForm::Act, (dir / "big.act").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "big.act"));
}

TEST(PaletteFiles, SwatchImage) {
    struct Case { int colours; int width, height; };
    // Cells are 32 pixels with up to 16 per row: 20 colours give 512 x 64; above 256 colours the
    // cells shrink to 8, so 300 colours make 16 columns of 19 rows, 128 x 152.
    for (Case c : {Case{1, 32, 32}, {15, 480, 32}, {16, 512, 32}, {20, 512, 64}, {256, 512, 512}, {300, 128, 152}}) {
        TestImage swatch(makePaletteSwatchImage(ramp(c.colours)));
        ASSERT_NE(swatch.image.data, nullptr) << c.colours;
        EXPECT_EQ(swatch.image.width, c.width) << c.colours;
        EXPECT_EQ(swatch.image.height, c.height) << c.colours;
        EXPECT_EQ(swatch.image.format, PixelFormat::Rgba8);
    }
    std::vector<Color> colours = ramp(20);
    colours[17].a = 0;  // alpha is not kept
    TestImage swatch(makePaletteSwatchImage(colours));
    EXPECT_EQ(swatch.at(0, 0), colours[0]);
    EXPECT_EQ(swatch.at(31, 31), colours[0]);
    EXPECT_EQ(swatch.at(32, 0), colours[1]);
    // Pixel (37, 37) lies in row 1, column 1, which is colour 17, {17, 51, 238}; it reads back
    // opaque although its alpha was set to 0.
    EXPECT_EQ(swatch.at(32 + 5, 32 + 5), (Color{17, 51, 238, 255}));
    // (128, 32) is row 1, column 4, colour 20, past the last of 20 colours, so it is left all
    // zero.
    EXPECT_EQ(swatch.at(4 * 32, 32), (Color{}));  // after the last colour
    EXPECT_EQ(swatch.at(511, 63), (Color{}));

    EXPECT_TRUE(makePaletteSwatchImage({}).empty());
    // 16384 colours at 8 pixels: 128 x 8192, still allowed; far more is not.
    TestImage tall(makePaletteSwatchImage(ramp(16384)));
    EXPECT_EQ(tall.image.height, 8192);
    // 32784 colours need 2049 rows of 8 pixels, 16392 high, and the image is refused.
    EXPECT_TRUE(makePaletteSwatchImage(std::vector<Color>(16 * 2049, Color{})).empty());
}

TEST(PaletteFiles, SwatchPngIsReadable) {
    TestSupport::TempFolder dir;
    const std::string path = (dir / "swatch.png").string();
    ASSERT_TRUE(savePaletteAs(paletteOf("s", ramp(20)), PaletteSaveForm::Swatch, path));
    std::string output;
    // The external check runs only where pngcheck is installed; the built-in decoder below always
    // runs.
    if (TestSupport::toolAvailable("pngcheck")) {
        EXPECT_TRUE(TestSupport::pngcheckPasses(path, &output)) << output;
    }
    const TestSupport::DecodedPng png = TestSupport::decodePng(bytesOf(path));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 512u);
    EXPECT_EQ(png.height, 64u);
    // Pixel (33, 33) is in colour 17's cell, whose red byte is 17.
    EXPECT_EQ(png.rgba[(33 * 512 + 33) * 4], 17);
}

TEST(PaletteFiles, FilePath) {
    struct Case { std::string path; int kind; std::string out; };  // kinds as stored
    const Case cases[] = {
        {"out/brick.png", 1, "out/brick.gpl"}, {"out.d/brick", 2, "out.d/brick.hex"},
        {"brick.tar.png", 3, "brick.tar.pal"}, {"out/brick.png", 0, "out/brick.none"},
        {"out/brick.png", 9, "out/brick.none"}, {".hidden", 1, ".gpl"},
    };
    // Only the last extension is replaced ("brick.tar.png" becomes "brick.tar.pal"); a dot in a
    // folder name is not an extension; ".hidden" counts as all extension; kinds 0 and 9 give
    // "none".
    for (const Case& c : cases) EXPECT_EQ(paletteFilePath(c.path, PaletteFileKind(c.kind)), c.out) << c.path;
}

TEST(PaletteFiles, ColoursTheExportedFileStores) {
    // Indexed PNG and Aseprite: the indexed palette without its transparent entry.
    TestImage img = TestImages::fromFunction(4, 1, [](int x, int) {
        const Color px[] = {{9, 9, 9, 255}, {5, 5, 5, 0}, {1, 2, 3, 128}, {9, 9, 9, 255}};
        return px[x];
    });
    const std::vector<Color> indexed = {{1, 2, 3, 255}, {9, 9, 9, 255}};
    // The transparent pixel is left out, the half-transparent one is listed opaque, and the
    // repeated grey appears once; {1, 2, 3} comes before {9, 9, 9} though it appears later in the
    // image.
    EXPECT_EQ(imageColorsForPaletteFile(img.image, ExportFormat::IndexedPng), indexed);
    EXPECT_EQ(imageColorsForPaletteFile(img.image, ExportFormat::Aseprite), indexed);
    // A plain PNG and unknown format 8 store no palette.
    EXPECT_EQ(imageColorsForPaletteFile(img.image, ExportFormat::Png), std::nullopt);
    EXPECT_EQ(imageColorsForPaletteFile(img.image, ExportFormat(8)), std::nullopt);

    // TIM: ascending 16-bit values without 0, widened; partial alpha listed again.
    TestImage tim = TestImages::fromFunction(4, 1, [](int x, int) {
        const Color px[] = {{255, 0, 0, 200}, {255, 0, 0, 255}, {0, 0, 0, 10}, {0, 0, 0, 255}};
        return px[x];
    });
    EXPECT_EQ(imageColorsForPaletteFile(tim.image, ExportFormat::Tim),
              (std::vector<Color>{{255, 0, 0, 255}, {8, 8, 8, 255}, {255, 0, 0, 255}}));

    TestImage many = TestImages::fromFunction(257, 1, [](int x, int) {
        // The first 256 pixels are distinct opaque colours; with the transparent pixel the TIM
        // palette is over its limit.
        return x == 256 ? Color{0, 0, 0, 0} : Color{uint8_t((x % 32) << 3), uint8_t((x / 32) << 3), 8, 255};
    });
    EXPECT_EQ(imageColorsForPaletteFile(many.image, ExportFormat::Tim), std::nullopt);
    // An empty image gives no palette.
    EXPECT_EQ(imageColorsForPaletteFile(Image{}, ExportFormat::Tim), std::nullopt);

    // Every pixel transparent: a palette of no colours, not one of too many.
    TestImage clear = TestImages::solid(4, 4, Color{});
    for (ExportFormat format : {ExportFormat::IndexedPng, ExportFormat::Aseprite, ExportFormat::Tim})
        EXPECT_EQ(imageColorsForPaletteFile(clear.image, format), std::vector<Color>{}) << int(format);
}

TEST(PaletteFiles, FileBesideAnExport) {
    TestSupport::TempFolder dir;
    TestImage few = TestImages::fromFunction(3, 1, [](int x, int) { return x == 0 ? Color{} : Color{uint8_t(x * 100), 0, 0, 255}; });
    TestImage many = TestImages::fromFunction(30, 10, [](int x, int y) { return Color{uint8_t(x), uint8_t(y), 7, 255}; });
    const std::string out = (dir / "brick.png").string();
    std::string error;

    // Kind None and a format without a palette both succeed without writing anything.
    EXPECT_TRUE(writePaletteFileForImage(few.image, ExportFormat::IndexedPng, PaletteFileKind::None, out, &error));
    EXPECT_TRUE(writePaletteFileForImage(few.image, ExportFormat::Png, PaletteFileKind::Gpl, out, &error));
    EXPECT_TRUE(dir.entries().empty());

    ASSERT_TRUE(writePaletteFileForImage(few.image, ExportFormat::IndexedPng, PaletteFileKind::Gpl, out, &error));
    EXPECT_EQ(TestSupport::readBytes(dir / "brick.gpl"),
              writePaletteText({{100, 0, 0, 255}, {200, 0, 0, 255}}, PaletteFileKind::Gpl, "brick"));

    // A full-colour Aseprite file has no palette to go with it.
    EXPECT_TRUE(writePaletteFileForImage(many.image, ExportFormat::Aseprite, PaletteFileKind::Hex, out, &error));
    EXPECT_FALSE(std::filesystem::exists(dir / "brick.hex"));

    error.clear();
    TestImage timMany = TestImages::fromFunction(257, 1, [](int x, int) {
        return x == 256 ? Color{} : Color{uint8_t((x % 32) << 3), uint8_t((x / 32) << 3), 8, 255};
    });
    EXPECT_FALSE(writePaletteFileForImage(timMany.image, ExportFormat::Tim, PaletteFileKind::Pal, out, &error));
    // Too many colours fail with this message and no file.
    EXPECT_EQ(error, "No palette file: the image has over 256 colors.");
    EXPECT_FALSE(std::filesystem::exists(dir / "brick.pal"));
    // The error argument can be left out; 300 colours are too many for an indexed PNG's palette.
    EXPECT_FALSE(writePaletteFileForImage(many.image, ExportFormat::IndexedPng, PaletteFileKind::Pal, out));

    error.clear();
    EXPECT_FALSE(writePaletteFileForImage(few.image, ExportFormat::Tim, PaletteFileKind::Hex,
                                          (dir / "gone" / "x.tim").string(), &error));
    // The message names the palette file, x.hex, taken from the export path x.tim.
    EXPECT_EQ(error, "The palette file x.hex could not be written.");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"brick.gpl"}));

    // One that failed for lack of space says so, and names the file.
    const TestSupport::FailingWrites fullDisk(SafeFileFaults::Step::Write);
    EXPECT_FALSE(writePaletteFileForImage(few.image, ExportFormat::Tim, PaletteFileKind::Hex, out, &error));
    // Besides the disk-full message, the failed write leaves no file.
    EXPECT_EQ(error, "brick.hex could not be written: the disk is full.");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"brick.gpl"}));
}

// A fully transparent image used to be refused as one of over 256 colours.
TEST(PaletteFiles, AFullyTransparentImageGetsAPaletteFileWithoutColours) {
    TestSupport::TempFolder dir;
    TestImage clear = TestImages::solid(4, 4, Color{});
    struct Case {
        ExportFormat format;
        PaletteFileKind kind;
        const char* file;
        std::string text;
    };
    // With no colours, hex is an empty file while JASC and GIMP keep their headers, with a count
    // of 0 and the name "clear".
    const Case cases[] = {
        {ExportFormat::IndexedPng, PaletteFileKind::Hex, "clear.hex", ""},
        {ExportFormat::Tim, PaletteFileKind::Pal, "clear.pal", "JASC-PAL\r\n0100\r\n0\r\n"},
        {ExportFormat::Aseprite, PaletteFileKind::Gpl, "clear.gpl", "GIMP Palette\nName: clear\nColumns: 16\n#\n"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(writePaletteFileForImage(clear.image, c.format, c.kind, (dir / "clear.png").string(), &error))
            << c.file;
        // Success leaves the error text empty.
        EXPECT_EQ(error, "") << c.file;
        ASSERT_TRUE(std::filesystem::exists(dir / c.file)) << c.file;
        EXPECT_EQ(TestSupport::readBytes(dir / c.file), c.text) << c.file;
    }
}

TEST(PaletteFiles, UnknownKindsAndFormatsWriteNothing) {
    TestSupport::TempFolder dir;
    TestImage few = TestImages::solid(2, 2, Color{1, 2, 3, 255});
    const std::string out = (dir / "brick.png").string();
    // Unknown kind 7 and unknown format 9 are treated as no palette file: the call succeeds and
    // writes nothing.
    EXPECT_TRUE(writePaletteFileForImage(few.image, ExportFormat::IndexedPng, PaletteFileKind(7), out));
    EXPECT_TRUE(writePaletteFileForImage(few.image, ExportFormat(9), PaletteFileKind::Gpl, out));
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
