/*
 * Tests TimEncoder::encodeTim, which writes an RGBA image as a little-endian TIM byte stream. The
 * stream has an 8-byte header of id and mode flags, then a colour table block in indexed modes,
 * then a pixel block; each block is led by a 12-byte header holding its byte length, position and
 * size. psxColor16 reduces one RGBA pixel to the 16-bit colour that both blocks store. The tests
 * pin the exact bytes of a tiny image, colour reduction, table sorting and merging, mode choice by
 * colour count, row padding, size and format refusals, and a read-back through ImageMagick.
 */
#include "io/tim_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_images.h"
#include "support/external_tool.h"
#include "support/temp_folder.h"

namespace {

// Reads four bytes from at as a little-endian unsigned value, with no bounds check.
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t u16At(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// n distinct opaque colours whose 5-bit reductions differ too.
Color distinctColor(int i) { return Color{uint8_t((i % 32) << 3), uint8_t(((i / 32) % 32) << 3), 64, 255}; }

TEST(TimEncoder, SingleOpaqueBlackPixel) {
    TestImage img = TestImages::solid(1, 1, Color{0, 0, 0, 255});
    const std::vector<uint8_t> tim = TimEncoder::encodeTim(img.image);
    // Flags 8 select the 16-entry table mode. The table block's length of 44 is its 12-byte header
    // plus 16 two-byte entries; it is 16 entries wide and 1 high, and its only colour is 0x0421,
    // stored low byte first.
    std::vector<uint8_t> expected = {0x10, 0, 0, 0, 8, 0, 0, 0,  // id, flags
                                     44, 0, 0, 0, 0, 0, 0, 0, 16, 0, 1, 0, 0x21, 0x04};
    expected.resize(expected.size() + 30, 0);  // 15 empty table entries
    // Pixel block: its length of 14 is the 12-byte header plus one 16-bit unit, its width is 1
    // unit, and the single pixel is index 0.
    const std::vector<uint8_t> imageBlock = {14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    expected.insert(expected.end(), imageBlock.begin(), imageBlock.end());
    EXPECT_EQ(tim, expected);
}

TEST(TimEncoder, ColourConversion) {
    struct Case { Color in; uint16_t out; };
    // In these cases alpha 0 and 127 give 0x0000, alpha 128 and 200 set bit 15, and alpha 255
    // leaves it clear. Each channel keeps its top 5 bits: red in bits 0-4, green in 5-9, blue in
    // 10-14. An opaque colour that reduces to 0 would equal transparent, so it becomes 0x0421,
    // with each channel at 1.
    const Case cases[] = {
        {{200, 10, 99, 0}, 0x0000},      // transparent whatever its RGB
        {{7, 7, 7, 255}, 0x0421},        // reduces to black, lifted
        {{255, 0, 0, 255}, 0x001F},
        {{0, 255, 0, 200}, 0x83E0},      // partial alpha sets bit 15
        {{0, 0, 255, 128}, 0xFC00},
        {{0, 0, 255, 127}, 0x0000},
        {{0, 0, 0, 200}, 0x8421},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimEncoder::psxColor16(c.in.r, c.in.g, c.in.b, c.in.a), c.out)
            << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b) << "," << int(c.in.a);
}

TEST(TimEncoder, TableIsSortedAndMergesReducedColours) {
    // Transparent, opaque black and two reds that differ only in low bits.
    TestImage img = TestImages::fromFunction(4, 1, [](int x, int) {
        const Color px[] = {{9, 9, 9, 0}, {0, 0, 0, 255}, {255, 0, 0, 255}, {250, 3, 6, 255}};
        return px[x];
    });
    const std::vector<uint8_t> tim = TimEncoder::encodeTim(img.image);
    // Three table colours remain, so the 16-entry table mode is chosen.
    ASSERT_EQ(u32At(tim, 4), 8u);
    // Entries start at byte 20, after the 8-byte header and the table block's 12-byte header, and
    // come in ascending order of value. Both reds reduce to 0x001F and share one entry.
    EXPECT_EQ(u16At(tim, 20), 0x0000);
    EXPECT_EQ(u16At(tim, 22), 0x001F);
    EXPECT_EQ(u16At(tim, 24), 0x0421);
    EXPECT_EQ(u16At(tim, 26), 0x0000);  // filler
    // The header, the 44-byte table block and the pixel block header put the first pixel byte at
    // 64. The two reds both use index 1, so their byte is 0x11.
    const size_t rows = 8 + 44 + 12;
    EXPECT_EQ(tim[rows], 0x20);  // pixel 0 -> index 0 low, pixel 1 -> index 2 high
    EXPECT_EQ(tim[rows + 1], 0x11);
}

TEST(TimEncoder, ModeByColourCount) {
    struct Case { int colours; uint32_t flags; size_t table; };
    // Up to 16 colours give flags 8 with a 16-entry table, 17 to 256 give flags 9 with a 256-entry
    // table, and 257 give flags 2 with no table. The table is written at full size even when fewer
    // colours are used.
    for (Case c : {Case{16, 8, 16}, {17, 9, 256}, {256, 9, 256}, {257, 2, 0}}) {
        TestImage img = TestImages::fromFunction(c.colours, 1, [](int x, int) { return distinctColor(x); });
        const std::vector<uint8_t> tim = TimEncoder::encodeTim(img.image);
        ASSERT_FALSE(tim.empty());
        EXPECT_EQ(u32At(tim, 4), c.flags) << c.colours;
        // The pixel block starts after the 8-byte header and, in indexed modes, after the 12-byte
        // table header and 2 bytes per entry.
        const size_t imageBlock = c.table ? 8 + 12 + 2 * c.table : 8;
        // A 16-bit unit holds four 4-bit indices, two 8-bit indices or one direct colour, so a row
        // of n pixels needs (n + 3) / 4, (n + 1) / 2 or n units.
        const uint32_t unitsPerRow = c.flags == 8 ? (c.colours + 3) / 4 : c.flags == 9 ? (c.colours + 1) / 2 : c.colours;
        EXPECT_EQ(u32At(tim, imageBlock), 12 + 2 * unitsPerRow) << c.colours;
        EXPECT_EQ(u16At(tim, imageBlock + 8), unitsPerRow) << c.colours;
        EXPECT_EQ(tim.size(), imageBlock + 12 + 2 * unitsPerRow) << c.colours;
    }
}

TEST(TimEncoder, RowPaddingForWidthFive) {
    // Mode 8: 2 units, 4 bytes a row; the last pixel's high nibble stays zero.
    TestImage few = TestImages::fromFunction(5, 2, [](int x, int) { return distinctColor(x); });
    std::vector<uint8_t> tim = TimEncoder::encodeTim(few.image);
    ASSERT_EQ(u32At(tim, 4), 8u);
    size_t block = 8 + 44;
    EXPECT_EQ(u16At(tim, block + 8), 2);
    EXPECT_EQ(tim.size(), block + 12 + 2 * 4);
    EXPECT_EQ(tim[block + 12 + 2], 0x04);
    EXPECT_EQ(tim[block + 12 + 3], 0x00);

    // Mode 9: 3 units, 6 bytes a row; the sixth byte is filler.
    TestImage many = TestImages::fromFunction(5, 4, [](int x, int y) { return distinctColor(y * 5 + x); });
    tim = TimEncoder::encodeTim(many.image);
    ASSERT_EQ(u32At(tim, 4), 9u);
    block = 8 + 524;
    EXPECT_EQ(u16At(tim, block + 8), 3);
    EXPECT_EQ(tim.size(), block + 12 + 4 * 6);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(tim[block + 12 + y * 6 + 5], 0) << y;
    // Rows are 6 bytes apart, so row 1 begins at offset 6; its first pixel is colour 5, index 5.
    EXPECT_EQ(tim[block + 12 + 6], 5);  // first pixel of row 1
}

TEST(TimEncoder, SizeLimitsAndRefusals) {
    TestImage flat = TestImages::solid(1024, 512, Color{1, 2, 3, 255});
    // 1024x512 is the largest size accepted, and the flat image needs only one table entry.
    EXPECT_EQ(u32At(TimEncoder::encodeTim(flat.image), 4), 8u);
    // Far more than 256 colours at that size force direct mode 2.
    TestImage busy = TestImages::fromFunction(1024, 512, [](int x, int y) { return distinctColor(x + y * 3); });
    EXPECT_EQ(u32At(TimEncoder::encodeTim(busy.image), 4), 2u);

    std::string message;
    TestImage wide = TestImages::solid(1025, 1, Color{0, 0, 0, 255});
    // One pixel past the width limit is refused with an empty result and a message.
    EXPECT_TRUE(TimEncoder::encodeTim(wide.image, &message).empty());
    EXPECT_EQ(message, "TIM images are at most 1024x512.");
    TestImage tall = TestImages::solid(1, 513, Color{0, 0, 0, 255});
    // The message pointer may be left out, and the tall image is still refused.
    EXPECT_TRUE(TimEncoder::encodeTim(tall.image).empty());

    TestImage grey(ImageOps::generateColor(2, 2, Color{5, 5, 5, 255}));
    ImageOps::convert(grey.image, PixelFormat::Grayscale);
    message.clear();
    // A Grayscale image is refused with the same message as an image with no data.
    EXPECT_TRUE(TimEncoder::encodeTim(grey.image, &message).empty());
    EXPECT_EQ(message, "The image has no pixels to write.");
    EXPECT_TRUE(TimEncoder::encodeTim(Image{}, &message).empty());
}

// TIM stores row widths in 16-bit units, so readers see the width rounded up
// to whole units; the pixels inside it must read back as written.
TEST(TimEncoder, IndependentReaderAcceptsEveryMode) {
    using TestSupport::runCommand;
    // The test depends on ImageMagick's identify and convert and is skipped when either is
    // missing.
    if (!TestSupport::toolAvailable("identify") || !TestSupport::toolAvailable("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TestSupport::TempFolder dir;
    struct Case { const char* name; int colours; int width; int height; int readWidth; };
    // Colour counts 5, 40 and 999 select the 4-bit, 8-bit and direct modes. Read widths follow
    // from the units: 5 pixels take 2 units of 4, so 8; 7 pixels take 4 units of 2, so 8; direct
    // mode keeps 33.
    for (Case c : {Case{"four.tim", 5, 5, 3, 8}, {"eight.tim", 40, 7, 9, 8}, {"direct.tim", 999, 33, 31, 33}}) {
        TestImage img = TestImages::fromFunction(c.width, c.height, [&](int x, int y) {
            return distinctColor((y * c.width + x) % c.colours);
        });
        const std::string path = (dir / c.name).string();
        const std::vector<uint8_t> tim = TimEncoder::encodeTim(img.image);
        TestSupport::writeBytes(path, std::string(tim.begin(), tim.end()));
        std::string out;
        EXPECT_EQ(runCommand("identify -format '%w %h' '" + path + "' 2>&1", &out), 0) << out;
        EXPECT_EQ(out, std::to_string(c.readWidth) + " " + std::to_string(c.height)) << c.name;

        const std::string raw = path + ".rgb";
        // convert writes raw 8-bit RGB, 3 bytes per pixel, in rows readWidth pixels long, which
        // the size check and the indexing below rely on.
        ASSERT_EQ(runCommand("convert '" + path + "' -depth 8 'rgb:" + raw + "' 2>&1", &out), 0) << out;
        const std::string rgb = TestSupport::readBytes(raw);
        ASSERT_EQ(rgb.size(), size_t(c.readWidth) * size_t(c.height) * 3) << c.name;
        // The expected read-back of a 5-bit channel repeats its top bits in the low three: 31
        // becomes 255, 1 becomes 8.
        auto widen = [](int v) { return (v << 3) | (v >> 2); };
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const Color p = img.at(x, y);
                const uint16_t v = TimEncoder::psxColor16(p.r, p.g, p.b, p.a);
                // Only the first width pixels of each row are compared; the filler up to readWidth
                // is not.
                const auto* got = reinterpret_cast<const uint8_t*>(&rgb[(size_t(y) * size_t(c.readWidth) + size_t(x)) * 3]);
                ASSERT_EQ(got[0], widen(v & 31)) << c.name << " " << x << "," << y;
                ASSERT_EQ(got[1], widen((v >> 5) & 31)) << c.name << " " << x << "," << y;
                ASSERT_EQ(got[2], widen((v >> 10) & 31)) << c.name << " " << x << "," << y;
            }
        }
    }
}

}  // namespace
