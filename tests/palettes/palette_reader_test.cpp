/*
 * Tests readPaletteFile across the text, binary and image formats it accepts, plus its helpers for
 * colour strings, unit-float and Lab conversion, and file stems. Most cases write bytes to a
 * temporary file through readAs and check the ok result, the colours and the PaletteImportInfo
 * counters: skipped entries, approximate conversions, colours left out past the 4096 cap,
 * truncation and refusal by size. Binary inputs are built field by field with ByteWriter and the
 * ase helpers, and a few text fixtures are read from the source tree. A failed read must leave the
 * palette and counters untouched; a successful one replaces only the colours and adds to the
 * counters.
 */
#include "palettes/palette_reader.h"
#include "io/png_encoder.h"
#include "platform/image_limits.h"
#include "support/palette_bytes.h"
#include "support/test_images.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

using namespace std::string_literals;

namespace fs = std::filesystem;
using TestSupport::aseColorBlock;
using TestSupport::aseFile;
using TestSupport::ByteWriter;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

using Colors = std::vector<Color>;

Color rgb(int r, int g, int b, int a = 255) { return Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }

// Bundles one read's result, the palette it filled and its counters.
struct ReadOutcome {
    bool ok = false;
    Palette palette;
    PaletteImportInfo info;
};

// Each call gets its own TempFolder, so the file exists only while the read runs.
ReadOutcome readAs(const std::string& fileName, const std::string& bytes) {
    TempFolder folder;
    writeBytes(folder / fileName, bytes);
    ReadOutcome out;
    out.ok = readPaletteFile((folder / fileName).string(), out.palette, &out.info);
    return out;
}

// Writes 256 RGB triples, the first `colors` of them (i, 255 - i, 7) and the rest zero; i = 3
// gives (3, 252, 7). withCount appends a big-endian count word and one more word.
std::string act(int colors, int declaredCount, bool withCount) {
    ByteWriter w;
    for (int i = 0; i < 256; ++i) w.u8(i < colors ? i : 0).u8(i < colors ? 255 - i : 0).u8(i < colors ? 7 : 0);
    if (withCount) w.be16(unsigned(declaredCount)).be16(0xFFFF);
    return w.bytes;
}

// A swatch file's entry: colour space and four channel words.
ByteWriter& acoEntry(ByteWriter& w, unsigned space, unsigned w1, unsigned w2, unsigned w3, unsigned w4) {
    // Each entry is five big-endian 16-bit words, ten bytes in all.
    return w.be16(space).be16(w1).be16(w2).be16(w3).be16(w4);
}

TEST(PaletteReader, FormatsTable) {
    struct Case {
        const char* name;
        std::string fileName;
        std::string bytes;
        bool ok;
        Colors colors;
        // skipped and approximate default to 0, so a case lists them only when they are expected
        // to be non-zero.
        int skipped = 0;
        int approximate = 0;
    };
    // Declares 10 entries but writes only 9, for the case that must fail.
    ByteWriter aco10;
    aco10.be16(1).be16(10);
    for (int i = 0; i < 9; ++i) acoEntry(aco10, 0, 0, 0, 0, 0);
    ByteWriter acoSpaces;  // version 1: RGB, HSB, CMYK, grey, Lab (not read)
    acoSpaces.be16(1).be16(5);
    acoEntry(acoSpaces, 0, 65535, 32768, 0, 0);
    acoEntry(acoSpaces, 1, 21845, 65535, 65535, 0);  // hue 120: green
    acoEntry(acoSpaces, 2, 65535, 0, 65535, 65535);  // inverted inks: full cyan ink keeps red 1 x k
    acoEntry(acoSpaces, 8, 5000, 0, 0, 0);
    // From these five entries the case expects four colours, one skipped entry and one approximate
    // conversion.
    acoEntry(acoSpaces, 7, 1, 2, 3, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // An empty colours vector means only ok and the counters are compared. The act cases rely on
    // this, and their sizes are checked after the loop.
    const Case cases[] = {
        {"hex list with prefixes, short forms and comments", "a.hex",
         "FF0000\n#00ff00\r\n0x0000FF\rfff\n; comment\n// also\n# notes\n\nhello\n", true,
         {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 255)}, 1},
        {"hex eight digits are RRGGBBAA", "a.hex", "FF112233", true, {rgb(0xFF, 0x11, 0x22, 0x33)}},
        {"txt eight digits are AARRGGBB", "a.TXT", "FF112233", true, {rgb(0x11, 0x22, 0x33, 0xFF)}},
        {"three numbers are not a short colour", "a.hex", "255 0 0\nfab\nabc, x\n#abc, x\n", true,
         {rgb(0xFF, 0xAA, 0xBB), rgb(0xAA, 0xBB, 0xCC)}, 2},
        {"byte-order mark and names after the colour", "a.hex", "\xEF\xBB\xBF" "ff8000 orange\n", true,
         {rgb(255, 128, 0)}},
        {"hex without colours", "a.hex", "; nothing\nzzz\n", false, {}},
        {"gimp with trailing blanks on the header", "a.gpl",
         "\nGIMP Palette   \nName: Test\nColumns: 4\n# comment\n300 -5 12 Orange\n 10\t20  30\nbroken line\n", true,
         {rgb(255, 0, 12), rgb(10, 20, 30)}, 1},
        {"gimp that begins with a comment", "a.gpl", "# GIMP Palette\nGIMP Palette\n1 2 3\n", false, {}},
        {"gimp numbers must be separated", "a.gpl", "GIMP Palette\n1-2-3\n4 5 6x\n", true, {rgb(4, 5, 6)}, 1},
        {"jasc reads every line after the count", "a.pal",
         [] {
             // The header declares 16 colours but 20 follow, and all 20 are expected, so the count
             // line is not a limit. The blank line is not counted, and 'bad' is the one skip.
             std::string s = "JASC-PAL\r\n0100\r\n16\r\n";
             for (int i = 0; i < 20; ++i) s += std::to_string(i) + " 0 0\r\n";
             return s + "\r\nbad\r\n";
         }(),
         true,
         [] {
             Colors c;
             for (int i = 0; i < 20; ++i) c.push_back(rgb(i, 0, 0));
             return c;
         }(),
         1},
        {"jasc needs its signature", "a.pal", "JASC\r\n0100\r\n1\r\n1 2 3\r\n", false, {}},
        {"riff palette", "a.pal",
         ByteWriter().raw("RIFF").le32(0).raw("PAL ").raw("junk").le32(3).raw("abc").u8(0)  // odd chunk and its pad
             .raw("data").le32(12).le16(0x300).le16(2).u8(1).u8(2).u8(3).u8(0).u8(4).u8(5).u8(6).u8(0).bytes,
         true, {rgb(1, 2, 3), rgb(4, 5, 6)}},
        {"riff entries must fit their chunk", "a.pal",
         ByteWriter().raw("RIFF").le32(0).raw("PAL ").raw("data").le32(8).le16(0x300).le16(2).u8(1).u8(2).u8(3).u8(0)
             .bytes,
         false, {}},
        {"riff chunk running past the end", "a.pal",
         ByteWriter().raw("RIFF").le32(0).raw("PAL ").raw("data").le32(400).le16(0).le16(1).u8(1).u8(2).u8(3).u8(0)
             .bytes,
         false, {}},
        {"act of 768 bytes has 256 colours", "a.act", act(256, 0, false), true, {}},
        {"act count 0 means 256", "a.act", act(3, 0, true), true, {}},
        {"act count 300 means 256", "a.act", act(3, 300, true), true, {}},
        {"act count 4", "a.act", act(4, 4, true), true, {rgb(0, 255, 7), rgb(1, 254, 7), rgb(2, 253, 7), rgb(3, 252, 7)}},
        {"act of another size", "a.act", act(3, 3, true) + "x", false, {}},
        {"aco colour spaces", "a.aco", acoSpaces.bytes, true,
         {rgb(255, 128, 0), rgb(0, 255, 0), rgb(255, 0, 255), rgb(128, 128, 128)}, 1, 1},
        {"aco declaring more entries than it holds", "a.aco", aco10.bytes, false, {}},
        {"aco version 2 with names, then nothing else", "a.aco",
         [] {
             ByteWriter w;
             w.be16(2).be16(1);
             // The 32-bit length counts UTF-16 units including the terminator: 'Red' plus its
             // terminator is 4.
             acoEntry(w, 0, 0, 65535, 0, 0).be32(4).utf16be("Red", true);
             return w.bytes;
         }(),
         true, {rgb(0, 255, 0)}},
        {"aco version 2 name cut short", "a.aco",
         [] {
             ByteWriter w;
             w.be16(2).be16(1);
             // The length still says 4, but 'Re' with no terminator is only 2 units, so the name
             // runs past the end and the read fails.
             acoEntry(w, 0, 0, 65535, 0, 0).be32(4).utf16be("Re", false);
             return w.bytes;
         }(),
         false, {}},
        {"ase rgb, gray, cmyk and lab", "a.ase",
         aseFile(aseColorBlock("Orange", "RGB ", {1.0f, 0.5f, 0.0f}) + aseColorBlock("Mid", "Gray", {0.5f}) +
                     aseColorBlock("Ink", "CMYK", {0.0f, 1.0f, 1.0f, 0.0f}) +
                     aseColorBlock("Grey", "LAB ", {0.5f, 0.0f, 0.0f}) + aseColorBlock("White", "LAB ", {1.0f, 0.0f, 0.0f}),
                 5),
         true,
         {rgb(255, 128, 0), rgb(128, 128, 128), rgb(255, 0, 0), rgb(119, 119, 119), rgb(255, 255, 255)}, 0, 3},
        {"ase unknown model, values cut short and NaN are skipped", "a.ase",
         aseFile(aseColorBlock("Odd", "HSV ", {1, 2, 3}) + aseColorBlock("Cut", "RGB ", {1.0f}) +
                     aseColorBlock("Nan", "RGB ", {nan, 0.0f, 0.0f}) + aseColorBlock("Ok", "RGB ", {0, 0, 1}),
                 4),
         true, {rgb(0, 0, 255)}, 3},
        {"ase groups are passed over", "a.ase",
         aseFile(ByteWriter().be16(0xC001).be32(12).be16(5).utf16be("Grp", true).be16(0).bytes +
                     aseColorBlock("In", "RGB ", {0, 1, 0}) + ByteWriter().be16(0xC002).be32(0).bytes,
                 3),
         true, {rgb(0, 255, 0)}},
        {"ase block running past the end", "a.ase",
         aseFile(aseColorBlock("Ok", "RGB ", {0, 0, 1}) + ByteWriter().be16(1).be32(100).bytes, 2), false, {}},
        {"ase name longer than its entry", "a.ase",
         aseFile(ByteWriter().be16(1).be32(6).be16(40).raw("abcd").bytes, 1), false, {}},
        {"ase too short", "a.ase", "ASEF\0\1\0\0\0\0\0"s, false, {}},
        {"gif is not a palette", "a.gif", "GIF89a", false, {}},
        {"unknown extension", "a.json", "FF0000", false, {}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to every failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        const ReadOutcome r = readAs(c.fileName, c.bytes);
        // ASSERT ends the whole test at the first case whose ok result is wrong.
        ASSERT_EQ(r.ok, c.ok);
        if (!c.ok) continue;
        if (!c.colors.empty()) EXPECT_EQ(r.palette.colors, c.colors);
        EXPECT_EQ(r.info.skipped, c.skipped);
        EXPECT_EQ(r.info.approximate, c.approximate);
    }
    // Counts 0 and 300 left their colours empty in the table, so their 256-colour size is checked
    // here.
    EXPECT_EQ(readAs("a.act", act(3, 0, true)).palette.colors.size(), 256u);
    EXPECT_EQ(readAs("a.act", act(3, 300, true)).palette.colors.size(), 256u);
}

TEST(PaletteReader, GimpNameAndUtf8Repair) {
    // The second Name line wins and is trimmed. Its lone 0xE9 byte is not valid UTF-8 and is
    // expected back as the two-byte sequence C3 A9.
    const ReadOutcome r = readAs("x.gpl", "GIMP Palette\nName:  First \nName:\tCaf\xE9\t\n1 2 3\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.palette.name, "Caf\xC3\xA9");
}

TEST(PaletteReader, FailureLeavesPaletteAndInfoAlone) {
    TempFolder folder;
    writeBytes(folder / "bad.gpl", "GIMP Palette\nnot a colour\n");
    Palette palette;
    palette.name = "Kept";
    palette.colors = {rgb(1, 2, 3)};
    PaletteImportInfo info;
    info.skipped = 7;
    // The failure leaves the name, the colours and the skipped count as they were.
    EXPECT_FALSE(readPaletteFile((folder / "bad.gpl").string(), palette, &info));
    EXPECT_EQ(palette.name, "Kept");
    EXPECT_EQ(palette.colors, Colors{rgb(1, 2, 3)});
    EXPECT_EQ(info.skipped, 7);
    // A null info pointer is accepted.
    EXPECT_FALSE(readPaletteFile((folder / "missing.hex").string(), palette, nullptr));

    // Success replaces the colours, keeps the other fields, adds to the counts.
    writeBytes(folder / "ok.hex", "010203\nnope\n");
    palette.author = "Me";
    // skipped goes from 7 to 8: the 'nope' line adds to the earlier count instead of resetting it.
    ASSERT_TRUE(readPaletteFile((folder / "ok.hex").string(), palette, &info));
    EXPECT_EQ(palette.name, "Kept");
    EXPECT_EQ(palette.author, "Me");
    EXPECT_EQ(info.skipped, 8);
}

TEST(PaletteReader, LimitsOnColoursAndSize) {
    std::string lines;
    // 10000 lines, alternating a colour with a junk line.
    for (int i = 0; i < 5000; ++i) lines += "000000\nxyz\n";
    const ReadOutcome r = readAs("big.hex", lines);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.palette.colors.size(), 4096u);
    EXPECT_EQ(r.info.skipped, 4095);  // lines after the 4096th colour are not counted
    EXPECT_EQ(r.info.leftOut, 5000 - 4096);  // but the colours are, for the import's message

    // One colour followed by 16 MiB of spaces is expected to be refused by size with tooLarge set.
    const ReadOutcome huge = readAs("huge.hex", "ff0000\n" + std::string(16u * 1024 * 1024, ' '));
    EXPECT_FALSE(huge.ok);
    EXPECT_TRUE(huge.info.tooLarge);
    // An ordinary failure does not set tooLarge.
    EXPECT_FALSE(readAs("missing colours.hex", "xyz\n").info.tooLarge);
}

// Every format that can hold more than 4096 colours counts those it left out.
TEST(PaletteReader, ColoursPastTheLimitAreCountedInEveryFormat) {
    std::string gimp = "GIMP Palette\n", jasc = "JASC-PAL\n0100\n5000\n";
    ByteWriter riff;
    // The RIFF length covers the 'PAL ' tag, the 8-byte data chunk header, the 4-byte version and
    // count, and 4 bytes per entry.
    riff.raw("RIFF").le32(4 + 8 + 4 + 4 * 5000).raw("PAL ").raw("data").le32(4 + 4 * 5000).le16(0x300).le16(5000);
    ByteWriter aco;
    aco.be16(1).be16(5000);
    std::string ase;
    for (int i = 0; i < 5000; ++i) {
        gimp += "1 2 3\n";
        jasc += "1 2 3\n";
        riff.u8(1).u8(2).u8(3).u8(0);
        acoEntry(aco, 0, 0, 0, 0, 0);
        ase += aseColorBlock("c", "RGB ", {0.5f, 0.5f, 0.5f});
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.gpl", gimp}, {"a.pal", jasc}, {"riff.pal", riff.bytes}, {"a.aco", aco.bytes}, {"a.ase", aseFile(ase, 5000)}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const ReadOutcome r = readAs(name, bytes);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.palette.colors.size(), 4096u);
        EXPECT_EQ(r.info.leftOut, 5000 - 4096);
    }
}

// A NUL byte in a name cut it where the window showed it; other control
// characters showed as boxes. A line break or tab parts two words, as in a
// name read from the user's list file.
TEST(PaletteReader, NamesLoseTheirControlCharacters) {
    // \x01 and \x7F vanish, while the two-byte control before Glow and the tab part the words. The
    // result has single spaces and no trailing blank.
    const ReadOutcome r = readAs("x.gpl", "GIMP Palette\nName: Sun\x01set\x7F \xC2\x85Glow\tPal\n1 2 3\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.palette.name, "Sunset Glow Pal");
    // The s suffix keeps the embedded NUL in the std::string. The name is expected with one space
    // between the words.
    const ReadOutcome nul = readAs("y.gpl", "GIMP Palette\nName: Dusk\0 Dawn\n1 2 3\n"s);
    ASSERT_TRUE(nul.ok);
    EXPECT_EQ(nul.palette.name, "Dusk Dawn");
}

TEST(PaletteReader, ImageColours) {
    TempFolder folder;
    // 300 distinct opaque colours in scan order after a transparent pixel.
    TestImage image = TestImages::solid(301, 1, rgb(0, 0, 0, 0));
    // x runs 1..300, with red x % 256 and green x / 256, so every colour is distinct; pixel 2 has
    // alpha 128.
    for (int x = 1; x <= 300; ++x) image.set(x, 0, rgb(x % 256, x / 256, 9, x == 2 ? 128 : 255));
    writeBytes(folder / "three hundred.png", [&] {
        const std::vector<uint8_t> png = encodePngRgba(image.image);
        return std::string(png.begin(), png.end());
    }());
    Palette palette;
    PaletteImportInfo info;
    ASSERT_TRUE(readPaletteFile((folder / "three hundred.png").string(), palette, &info));
    ASSERT_EQ(palette.colors.size(), 256u);
    // The transparent pixel at x = 0 adds nothing, so the first colour comes from x = 1.
    EXPECT_EQ(palette.colors[0], rgb(1, 0, 9));
    EXPECT_EQ(palette.colors[1], rgb(2, 0, 9));  // alpha 128 counts as opaque and is stored as 255
    EXPECT_TRUE(info.truncated);
    EXPECT_EQ(palette.name, "three hundred");

    // Repeats and see-through pixels add nothing; the flag is cleared.
    TestImage small =
        TestImages::fromPixels(2, 2, {rgb(5, 5, 5), rgb(5, 5, 5, 200), rgb(9, 9, 9, 127), rgb(6, 6, 6)});
    const std::vector<uint8_t> png = encodePngRgba(small.image);
    writeBytes(folder / "small.PNG", std::string(png.begin(), png.end()));
    ASSERT_TRUE(readPaletteFile((folder / "small.PNG").string(), palette, &info));
    EXPECT_EQ(palette.colors, (Colors{rgb(5, 5, 5), rgb(6, 6, 6)}));
    // info is reused from the first read, so this read must reset truncated.
    EXPECT_FALSE(info.truncated);

    // An uncompressed TGA written by hand: 2 x 1, bottom-up BGR.
    ByteWriter tga;
    // An 18-byte header: image type 2, a 2 x 1 size, 24 bits per pixel. The pixels that follow are
    // stored blue, green, red.
    tga.u8(0).u8(0).u8(2).le16(0).le16(0).u8(0).le16(0).le16(0).le16(2).le16(1).u8(24).u8(0);
    tga.u8(30).u8(20).u8(10).u8(60).u8(50).u8(40);
    writeBytes(folder / "t.tga", tga.bytes);
    ASSERT_TRUE(readPaletteFile((folder / "t.tga").string(), palette, nullptr));
    EXPECT_EQ(palette.colors, (Colors{rgb(10, 20, 30), rgb(40, 50, 60)}));

    TestImage clear = TestImages::solid(2, 2, rgb(1, 1, 1, 0));
    const std::vector<uint8_t> clearPng = encodePngRgba(clear.image);
    writeBytes(folder / "clear.png", std::string(clearPng.begin(), clearPng.end()));
    // An all-transparent image gives no colours and fails, and so does a .png that is not an
    // image.
    EXPECT_FALSE(readPaletteFile((folder / "clear.png").string(), palette, nullptr));
    writeBytes(folder / "not.png", "not an image");
    EXPECT_FALSE(readPaletteFile((folder / "not.png").string(), palette, nullptr));
}

// Bytes this process has read so far, from /proc/self/io ("rchar").
uint64_t bytesReadSoFar() {
    // Returns 0 when the file cannot be opened or has no rchar line.
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// An image palette (`--palette big.png`) was read whole before being looked
// at: a gigabyte named .png cost a gigabyte and more. It is now read as every
// image is, refused by its size or its first bytes before the body is read.
TEST(PaletteReader, ImageFilesNoImageCanBeAreRefusedUnread) {
    TempFolder folder;
    const std::string png = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    struct Case {
        const char* name;
        std::string start;
        uintmax_t size;  // the rest is a hole in the file
    };
    // One file starts with non-image bytes; the other has a PNG signature but a size one past
    // ImageLimits::maxFileBytes. resize_file extends each to its size without writing the body.
    const Case cases[] = {
        {"text.png", "not an image at all", uintmax_t(64) << 20},
        {"huge.png", png, uintmax_t(ImageLimits::maxFileBytes) + 1},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / c.name;
        writeBytes(path, c.start);
        fs::resize_file(path, c.size);
        Palette palette;
        const uint64_t before = bytesReadSoFar();
        EXPECT_FALSE(readPaletteFile(path.string(), palette, nullptr)) << c.name;
        // Each refusal must read less than 1 MiB, far less than either file holds.
        EXPECT_LT(bytesReadSoFar() - before, uint64_t(1) << 20) << c.name;
    }
}

TEST(PaletteReader, ColorStrings) {
    struct Case {
        const char* text;
        bool ok;
        Color color;
    };
    // Inner spaces are ignored and '0X' is accepted. Five digits, non-hex digits, an empty string,
    // a doubled '#' and a bare prefix all fail.
    const Case cases[] = {
        {"#FF8000", true, rgb(255, 128, 0)},       {"0x00ff0080", true, rgb(0, 255, 0, 128)},
        {" a b c ", true, rgb(0xAA, 0xBB, 0xCC)},  {"0X123", true, rgb(0x11, 0x22, 0x33)},
        {"#12345", false, {}},                     {"GGGGGG", false, {}},
        {"", false, {}},                           {"##ffffff", false, {}},
        {"0x", false, {}},                         {"\t00000000\n", true, rgb(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // out starts at a sentinel so the test can see that a failed parse leaves it untouched.
        Color out = rgb(7, 7, 7, 7);
        EXPECT_EQ(parseColorString(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.color : rgb(7, 7, 7, 7)) << c.text;
    }
}

TEST(PaletteReader, ColourConversions) {
    const float inf = std::numeric_limits<float>::infinity();
    // Channels clamp to 0..1 before scaling, and 0.5 rounds to 128. NaN gives 0, and the
    // infinities clamp to 255 and 0.
    EXPECT_EQ(packUnitRgb(-1.0f, 0.5f, 2.0f), rgb(0, 128, 255));
    EXPECT_EQ(packUnitRgb(std::numeric_limits<float>::quiet_NaN(), inf, -inf), rgb(0, 255, 0));
    // L is on a 0..100 scale: mid grey at 50 comes out as 119.
    EXPECT_EQ(labToColor(50.0f, 0.0f, 0.0f), rgb(119, 119, 119));
    EXPECT_EQ(labToColor(100.0f, 0.0f, 0.0f), rgb(255, 255, 255));
    EXPECT_EQ(labToColor(0.0f, 0.0f, 0.0f), rgb(0, 0, 0));
    // Extreme values that overflow inside the conversion still give a colour.
    const Color extreme = labToColor(3e38f, 3e38f, -3e38f);
    EXPECT_EQ(extreme.a, 255);
    // Only the last extension is dropped, and a name that starts with a dot is kept whole.
    EXPECT_EQ(fileStem("a.b.gpl"), "a.b");
    EXPECT_EQ(fileStem(".hidden"), ".hidden");
    EXPECT_EQ(fileStem("plain"), "plain");
}

}  // namespace

namespace {

// Files in the layouts that widely used image editors write: text files kept
// as fixtures, binary ones built field by field.
TEST(PaletteReader, EditorFiles) {
    // QUORVEL_SOURCE_DIR is a string macro naming the source tree, so these fixtures are read in
    // place.
    const fs::path fixtures = fs::path(QUORVEL_SOURCE_DIR) / "tests/palettes/fixtures";
    Palette gpl, hex, pal;
    PaletteImportInfo info;
    // The same info is passed to all three reads, so its skipped total must stay 0 across them.
    ASSERT_TRUE(readPaletteFile((fixtures / "sweetie-16.gpl").string(), gpl, &info));
    ASSERT_TRUE(readPaletteFile((fixtures / "sweetie-16.hex").string(), hex, &info));
    EXPECT_EQ(gpl.name, "Sweetie 16");
    EXPECT_EQ(gpl.colors.size(), 16u);
    EXPECT_EQ(gpl.colors, hex.colors);
    ASSERT_TRUE(readPaletteFile((fixtures / "dmg.pal").string(), pal, &info));
    EXPECT_EQ(pal.colors, (Colors{rgb(15, 56, 15), rgb(48, 98, 48), rgb(139, 172, 15), rgb(155, 188, 15)}));
    EXPECT_EQ(info.skipped, 0);

    // A swatch file as the big photo editor saves it: a version 1 block, then
    // the same colours again as a version 2 block with their names.
    ByteWriter aco;
    // A version 1 block of two entries, then a version 2 block repeating them with names. Only two
    // colours are expected, so the repeated block adds nothing.
    aco.be16(1).be16(2);
    acoEntry(aco, 0, 0x0F0F, 0x3838, 0x0F0F, 0);
    acoEntry(aco, 0, 0x9B9B, 0xBCBC, 0x0F0F, 0);
    aco.be16(2).be16(2);
    acoEntry(aco, 0, 0x0F0F, 0x3838, 0x0F0F, 0).be32(5).utf16be("Dark", true);
    acoEntry(aco, 0, 0x9B9B, 0xBCBC, 0x0F0F, 0).be32(6).utf16be("Light", true);
    ReadOutcome r = readAs("dmg.aco", aco.bytes);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.palette.colors, (Colors{rgb(15, 56, 15), rgb(155, 188, 15)}));

    // A swatch exchange file with a named group around its colours, as the
    // vector and photo editors export them.
    const std::string group = ByteWriter().be16(0xC001).be32(2 + 2 * 7).be16(7).utf16be("Greens", true).bytes;
    r = readAs("dmg.ase", aseFile(group + aseColorBlock("Dark", "RGB ", {15 / 255.0f, 56 / 255.0f, 15 / 255.0f}) +
                                      aseColorBlock("Light", "RGB ", {155 / 255.0f, 188 / 255.0f, 15 / 255.0f}) +
                                      ByteWriter().be16(0xC002).be32(0).bytes,
                                  4));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.palette.colors, (Colors{rgb(15, 56, 15), rgb(155, 188, 15)}));
    EXPECT_EQ(r.info.skipped, 0);

    // A RIFF palette as the desktop paint programs write it.
    ByteWriter riff;
    // The RIFF length covers the 'PAL ' tag, the data chunk header and a 12-byte body. Version
    // 0x0300 and count 2 come before the four-byte entries, whose fourth byte is 0.
    riff.raw("RIFF").le32(4 + 8 + 4 + 8).raw("PAL ").raw("data").le32(4 + 8).le16(0x0300).le16(2);
    riff.u8(15).u8(56).u8(15).u8(0).u8(155).u8(188).u8(15).u8(0);
    r = readAs("dmg.pal", riff.bytes);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.palette.colors, (Colors{rgb(15, 56, 15), rgb(155, 188, 15)}));
}

}  // namespace
