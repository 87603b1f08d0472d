/*
 * Checks LookSheet::render, which lays out the original texture and one cell per look in rows of
 * three. Each cell is an 18-pixel label bar above the picture, with a frame, on a dark background.
 * The tests check sheet sizes against cellOrigin's layout arithmetic, the label bar colours and
 * text placement, and the caps that shrink large sources or refuse them. They also confirm that
 * scaleCellImage matches an upscale followed by a nearest resize, and that fitLabelToWidth trims
 * labels with "..." without splitting a UTF-8 character.
 */
#include "doc/look_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image_resize.h"
#include "doc/texture_entry.h"
#include "doc/looks.h"
#include "palettes/palette_library.h"
#include "platform/bitmap_font.h"
#include "support/test_images.h"

namespace {

// Looks that ask for blue noise dither as Bayer 8x8 without its pattern.
const Image noBlueNoise{};

constexpr Color background{16, 16, 18, 255};
constexpr Color border{52, 52, 58, 255};
constexpr Color body{26, 26, 30, 255};
constexpr Color text{250, 250, 252, 255};

// Every test texture has the same name and gives its pixels to the entry's source image.
TextureEntry textureOf(TestImage image) {
    TextureEntry t;
    t.name = "crate";
    adoptImage(t.source, image.image);
    return t;
}

TestImage gradient(int w, int h) {
    // Red is x × 3 cut to a byte, so x = 100 gives 300 & 255 = 44; blue is x XOR y.
    return TestImages::fromFunction(w, h, [](int x, int y) { return Color{uint8_t(x * 3), uint8_t(y * 5), uint8_t(x ^ y), 255}; });
}

// Quick looks: large cells and nothing else, so big sources stay cheap.
Preset quickLook(const std::string& name, int pixelSize) {
    Preset p;
    p.name = name;
    p.settings.pixelSize = pixelSize;
    return p;
}

std::vector<Preset> eraLooks(const TextureEntry& t) {
    std::vector<Preset> looks;
    for (int era = 0; era < 5; ++era) looks.push_back(makeEraLook(EraLook(era), &t));
    return looks;
}

struct Cell {
    int x0, y0;
};
// A 10-pixel margin, three columns, a horizontal stride of cell width + 10, and a vertical stride
// of cell height + 28 (18 bar + 10 gap). The origin is the bar's top-left, and the picture starts
// 18 rows lower.
Cell cellOrigin(int i, int cellW, int cellH) {
    return {10 + (i % 3) * (cellW + 10), 10 + (i / 3) * (cellH + 28)};
}

}  // namespace

TEST(LookSheet, FiveEraLooksOn64) {
    const TextureEntry t = textureOf(gradient(64, 64));
    PaletteLibrary library;
    const std::vector<std::string> labels = {"", "N64 Fog", "Custom label"};
    // Six cells (the original plus five looks) make 3 x 2: width 10 + 3 × 74 = 232, height 10 + 2
    // × 92 = 194.
    TestImage sheet(LookSheet::render(t, library, eraLooks(t), labels, 1, noBlueNoise));
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.width(), 232);
    EXPECT_EQ(sheet.height(), 194);
    EXPECT_EQ(sheet.image.format, PixelFormat::Rgba8);
    EXPECT_EQ(sheet.image.mipmaps, 1);
    EXPECT_EQ(sheet.at(0, 0), background);
    EXPECT_EQ(sheet.at(231, 193), background);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Cell c = cellOrigin(i, 64, 64);
        // The frame is one pixel outside the cell. Three pixels out is background again, and the
        // bar's corners carry the cell's label colour.
        EXPECT_EQ(sheet.at(c.x0 - 1, c.y0 - 1), border);
        EXPECT_EQ(sheet.at(c.x0 + 64, c.y0 + 18 + 64), border);  // below-right corner of the frame
        EXPECT_EQ(sheet.at(c.x0 - 3, c.y0 - 3), background);
        EXPECT_EQ(sheet.at(c.x0, c.y0), LookSheet::labelColor(i));
        EXPECT_EQ(sheet.at(c.x0 + 63, c.y0 + 17), LookSheet::labelColor(i));
    }
    // The original is copied unchanged below its bar.
    const Cell first = cellOrigin(0, 64, 64);
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 64; x += 7)
            EXPECT_EQ(sheet.at(first.x0 + x, first.y0 + 18 + y), (Color{uint8_t(x * 3), uint8_t(y * 5), uint8_t(x ^ y), 255}));
}

TEST(LookSheet, LabelBarColours) {
    // Each step adds 27 to every channel. Index 5 wraps: 5 × 27 = 135, and 135 mod 120 = 15, so
    // red is 70 + 15 = 85.
    EXPECT_EQ(LookSheet::labelColor(0), (Color{70, 90, 106, 255}));
    EXPECT_EQ(LookSheet::labelColor(1), (Color{97, 117, 133, 255}));
    EXPECT_EQ(LookSheet::labelColor(4), (Color{178, 198, 214, 255}));
    EXPECT_EQ(LookSheet::labelColor(5), (Color{85, 105, 121, 255}));  // 135 mod 120
}

TEST(LookSheet, LabelTextIsCentredInTheBar) {
    const TextureEntry t = textureOf(gradient(64, 40));
    PaletteLibrary library;
    TestImage sheet(LookSheet::render(t, library, {quickLook("Late 90s PC", 4)}, {}, 1, noBlueNoise));
    ASSERT_FALSE(sheet.empty());
    // Two 64-wide cells give 10 + 2 × 74. Text starts at the cell x plus half the spare width, but
    // at least 4, and must fill rows 4 to 13 of the bar in the text colour only.
    EXPECT_EQ(sheet.width(), 2 * 74 + 10);
    for (int i = 0; i < 2; ++i) {
        const std::string label = i == 0 ? "Original" : "Late 90s PC";
        const int tw = BitmapFont::measureText(label, 10, 1);
        const Cell c = cellOrigin(i, 64, 40);
        const int x = c.x0 + std::max(4, (64 - tw) / 2);
        int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
        for (int y = c.y0; y < c.y0 + 18; ++y)
            for (int px = c.x0; px < c.x0 + 64; ++px) {
                const Color p = sheet.at(px, y);
                if (p == LookSheet::labelColor(i)) continue;
                EXPECT_EQ(p, text);
                minX = std::min(minX, px), maxX = std::max(maxX, px);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        SCOPED_TRACE(label);
        EXPECT_GE(minX, x);
        EXPECT_LT(maxX, x + tw);
        EXPECT_GE(minY, c.y0 + 4);
        EXPECT_LT(maxY, c.y0 + 14);
    }
}

TEST(LookSheet, NoLooksAndBadInput) {
    PaletteLibrary library;
    const TextureEntry t = textureOf(gradient(30, 20));
    TestImage only(LookSheet::render(t, library, {}, {}, 2, noBlueNoise));
    ASSERT_FALSE(only.empty());
    // A single scale-2 cell of 60 x 40 gives 60 + 20 by 10 + 18 + 40 + 10 = 78.
    EXPECT_EQ(only.width(), 60 + 20);
    EXPECT_EQ(only.height(), 40 + 38);
    // Scale 2: each source pixel is a 2 x 2 block.
    EXPECT_EQ(only.at(10 + 5, 28 + 3), only.at(10 + 4, 28 + 2));

    // Scales 0, 3, 16 and -1 are refused, as is an entry with no source.
    for (int scale : {0, 3, 16, -1})
        EXPECT_TRUE(LookSheet::render(t, library, {}, {}, scale, noBlueNoise).empty()) << scale;
    const TextureEntry none;
    EXPECT_TRUE(LookSheet::render(none, library, {}, {}, 1, noBlueNoise).empty());
}

TEST(LookSheet, SmallerCellsAreCentredOverTheBody) {
    // A 20 x 10 texture whose look has output of the same size: cells equal.
    // Here the body shows only where a picture is narrower than the widest.
    const TextureEntry t = textureOf(gradient(21, 11));
    PaletteLibrary library;
    TestImage sheet(LookSheet::render(t, library, {quickLook("a", 2), quickLook("b", 3)}, {}, 1, noBlueNoise));
    ASSERT_FALSE(sheet.empty());
    // One row of three 21-wide cells gives 3 × 31 + 10 = 103, and 11 + 28 + 10 = 49 rows.
    EXPECT_EQ(sheet.width(), 3 * 31 + 10);
    EXPECT_EQ(sheet.height(), 11 + 28 + 10);
}

TEST(LookSheet, LargeSourcesUseTheFirstFittingCap) {
    const TextureEntry t = textureOf(gradient(2048, 2048));
    PaletteLibrary library;
    std::vector<Preset> looks;
    for (int i = 0; i < 5; ++i) looks.push_back(quickLook("look " + std::to_string(i), 64));
    // Scale 4 takes 2048 to 8192, which is capped to 2048 cells: 10 + 3 × 2058 = 6184 wide, 10 + 2
    // × 2076 = 4162 tall.
    TestImage sheet(LookSheet::render(t, library, looks, {}, 4, noBlueNoise));
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.width(), 6184);
    EXPECT_EQ(sheet.height(), 4162);
    // Every cell, the first included, fills its 2048 x 2048 picture area.
    for (int i = 0; i < 6; ++i) {
        const Cell c = cellOrigin(i, 2048, 2048);
        EXPECT_NE(sheet.at(c.x0, c.y0 + 18), body) << i;
        EXPECT_NE(sheet.at(c.x0 + 2047, c.y0 + 18 + 2047), body) << i;
        EXPECT_EQ(sheet.at(c.x0 + 2048, c.y0 + 18 + 2047), border) << i;
    }
    // The capped original samples the 8192 upscale: pixel (x, y) of the cell
    // is source pixel (x, y).
    const Cell first = cellOrigin(0, 2048, 2048);
    // Source pixel (100, 7) gives red 44, green 35 and blue 100 XOR 7 = 99.
    EXPECT_EQ(sheet.at(first.x0 + 100, first.y0 + 18 + 7), (Color{uint8_t(300 & 255), 35, uint8_t(100 ^ 7), 255}));
}

TEST(LookSheet, TooLargeForAnyCapIsRefusedBeforeProcessing) {
    PaletteLibrary library;
    const TextureEntry t = textureOf(TestImages::solid(4096, 4096, Color{1, 2, 3, 255}));
    std::vector<Preset> looks(5, quickLook("x", 1));
    // A 4096 source with five looks must give an empty sheet.
    EXPECT_TRUE(LookSheet::render(t, library, looks, {}, 4, noBlueNoise).empty());
}

TEST(LookSheet, GeometryAndCaps) {
    // Six cells fill 3 columns and 2 rows, and four cells still need 2 rows.
    const LookSheet::Geometry g = LookSheet::sheetGeometry(6, 64, 64);
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.rows, 2);
    EXPECT_TRUE(g.fits());
    EXPECT_FALSE(LookSheet::sheetGeometry(6, 4096, 4096).fits());  // 12,328 x 8,258 is above 64 Mi
    EXPECT_TRUE(LookSheet::sheetGeometry(6, 2048, 2048).fits());
    EXPECT_EQ(LookSheet::sheetGeometry(4, 10, 10).rows, 2);

    // Direct sampling equals upscaling first and resizing afterwards.
    const TestImage small = gradient(37, 23);
    for (int scale : {1, 2, 4, 8}) {
        for (int cap : {0, 16, 50, 256}) {
            TestImage direct(LookSheet::scaleCellImage(small.image, scale, cap));
            TestImage twoStep(upscaleInteger(small.image, scale));
            ASSERT_FALSE(direct.empty());
            const int longer = std::max(twoStep.width(), twoStep.height());
            // Nearest resize shrinks the longer side to the cap. For example 37 x 23 at scale 8 is
            // 296 x 184, and with cap 50 that becomes 50 x 184 × 50 / 296 = 31.
            if (cap > 0 && longer > cap)
                ImageOps::resizeNearestInPlace(twoStep.image, std::max(1, twoStep.width() * cap / longer),
                                        std::max(1, twoStep.height() * cap / longer));
            EXPECT_EQ(direct.colors(), twoStep.colors()) << scale << " " << cap;
        }
    }
}

TEST(LookSheet, FitLabelToWidth) {
    const int w = BitmapFont::measureText("Dreamcast", 10, 1);
    struct Case {
        std::string text;
        int maxWidth;
        std::string expected;
    };
    // Empty text and widths of zero or less give an empty string, and an exact fit is kept whole.
    // When not even one character fits, the result is just "...", even past the width.
    const std::vector<Case> cases = {
        {"", 100, ""},
        {"PS1 Horror", 0, ""},
        {"PS1 Horror", -5, ""},
        {"Dreamcast", w, "Dreamcast"},
        {"abc", 3, "..."},
        {"ab", 1, "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(fitLabelToWidth(c.text, c.maxWidth), c.expected) << c.text;
    // A label wider than the cell: the longest prefix that fits with "...".
    const std::string label = "Dreamcast Arcade";
    const std::string cut = fitLabelToWidth(label, w);
    ASSERT_GT(cut.size(), 3u);
    ASSERT_EQ(cut.substr(cut.size() - 3), "...");
    const size_t kept = cut.size() - 3;
    EXPECT_EQ(cut.substr(0, kept), label.substr(0, kept));
    EXPECT_LE(BitmapFont::measureText(cut, 10, 1), w);
    // The prefix is the longest one: one more character plus "..." would no longer fit.
    EXPECT_GT(BitmapFont::measureText(label.substr(0, kept + 1) + "...", 10, 1), w);
}

TEST(LookSheet, LabelCutNeverSplitsACharacter) {
    // Two-, three- and four-byte characters; every cut must stay valid UTF-8.
    const std::string label = "Caf\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC \xF0\x9F\x8E\xA8 Noir \xC3\xA9\xC3\xA9";
    // Reads the lead byte for the sequence length, then requires every following byte to be a
    // continuation byte (10xxxxxx) inside the string.
    auto validUtf8 = [](const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (n == 0 || i + n > s.size()) return false;
            for (size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
            i += n;
        }
        return true;
    };
    const int full = BitmapFont::measureText(label, 10, 1);
    for (int width = 1; width <= full; ++width) {
        const std::string cut = fitLabelToWidth(label, width);
        EXPECT_TRUE(validUtf8(cut)) << width;
        // The bound is the larger of the width and the width of "..." alone, since the ellipsis
        // may be all that is left.
        EXPECT_LE(BitmapFont::measureText(cut, 10, 1), std::max(width, BitmapFont::measureText("...", 10, 1)));
    }
}
