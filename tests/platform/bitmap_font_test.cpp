/*
 * Tests the bitmap font's text measuring and drawing, and the image fill and composite helpers it
 * draws with. Each drawing test paints onto a TestImage filled with `paper`, then uses inkBox to
 * find the bounds and count of every pixel that changed. Those bounds are checked against the
 * width measureText reports and against BitmapFont::baseSize.
 */
#include "platform/bitmap_font.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/image_draw.h"
#include "support/stage_fixtures.h"

namespace {

constexpr Color paper{16, 16, 18, 255};
constexpr Color ink{250, 250, 252, 255};

struct InkBox {
    // Minimums start huge and maximums at -1, so the first inked pixel sets all four bounds; with
    // no ink, count stays 0 and the bounds keep these starting values.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
};

InkBox inkBox(const TestImage& image) {
    InkBox box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Any colour other than paper counts as ink, blended colours included.
            if (image.at(x, y) == paper) continue;
            box.minX = std::min(box.minX, x);
            box.minY = std::min(box.minY, y);
            box.maxX = std::max(box.maxX, x);
            box.maxY = std::max(box.maxY, y);
            ++box.count;
        }
    return box;
}

}  // namespace

TEST(BitmapFont, Measure) {
    EXPECT_EQ(BitmapFont::measureText("", 10, 1), 0);
    EXPECT_EQ(BitmapFont::measureText("A", 10, 1), 5);
    // The glyphs are 5 wide and the third argument is the gap between them: 5 + 1 + 5 = 11, and
    // with a gap of 3, 5 + 3 + 5 = 13.
    EXPECT_EQ(BitmapFont::measureText("AB", 10, 1), 11);
    EXPECT_EQ(BitmapFont::measureText("AB", 10, 3), 13);
    // At size 20 the glyphs double to 10 but the gap stays 1: 10 + 1 + 10 = 21.
    EXPECT_EQ(BitmapFont::measureText("AB", 20, 1), 21);
    EXPECT_EQ(BitmapFont::measureText("AB", 5, 1), 11);  // below the base size: scale 1
    // A two-byte character is one "?"; a stray continuation byte is another.
    EXPECT_EQ(BitmapFont::measureText("\xC3\xA9", 10, 1), BitmapFont::measureText("?", 10, 1));
    EXPECT_EQ(BitmapFont::measureText("\x80x", 10, 1), BitmapFont::measureText("?x", 10, 1));
    // A three-byte lead cut short after one continuation byte measures as two "?", not one.
    EXPECT_EQ(BitmapFont::measureText("\xE2\x82", 10, 1), BitmapFont::measureText("??", 10, 1));
}

TEST(BitmapFont, EveryGlyphInksInsideItsBox) {
    for (char c = 32; c < 127; ++c) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_TRUE(BitmapFont::hasGlyph(char32_t(c)));
        const int w = BitmapFont::measureText(std::string(1, c), 10, 1);
        EXPECT_GE(w, 1);
        EXPECT_LE(w, 5);
        TestImage canvas(20, 20, paper);
        BitmapFont::drawText(canvas.image, std::string(1, c), 4, 3, 10, 1, ink);
        const InkBox box = inkBox(canvas);
        // Space has a glyph and a width but draws no ink.
        if (c == ' ') {
            EXPECT_EQ(box.count, 0);
            continue;
        }
        EXPECT_GT(box.count, 0);
        EXPECT_GE(box.minX, 4);
        // Ink stays inside the measured width, starting at the drawing origin (4, 3).
        EXPECT_LT(box.maxX, 4 + w);
        EXPECT_GE(box.minY, 3);
        EXPECT_LT(box.maxY, 3 + BitmapFont::baseSize);
    }
    EXPECT_FALSE(BitmapFont::hasGlyph(U'\u00e9'));
}

TEST(BitmapFont, DrawsInTheGivenColourAndClips) {
    TestImage canvas(40, 12, paper);
    BitmapFont::drawText(canvas.image, "Hi!", 2, 0, 10, 1, ink);
    const InkBox box = inkBox(canvas);
    EXPECT_EQ(box.minX, 2);
    EXPECT_EQ(box.maxX, 2 + BitmapFont::measureText("Hi!", 10, 1) - 1);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            EXPECT_TRUE(canvas.at(x, y) == paper || canvas.at(x, y) == ink);

    // Half-transparent ink blends; text partly outside the image is clipped.
    TestImage blended(8, 12, paper);
    BitmapFont::drawText(blended.image, "WWWW", -3, -2, 10, 1, Color{255, 255, 255, 128});
    const InkBox half = inkBox(blended);
    ASSERT_GT(half.count, 0);
    for (int y = 0; y < blended.height(); ++y)
        for (int x = 0; x < blended.width(); ++x)
            if (!(blended.at(x, y) == paper)) {
                // Alpha 128 over paper: 16 + (255 - 16) × 128 / 255 ≈ 136 for red and green, and
                // 18 + 237 × 128 / 255 ≈ 137 for blue.
                EXPECT_EQ(blended.at(x, y), (Color{136, 136, 137, 255}));
            }

    // Twice the size: twice as tall.
    TestImage big(40, 30, paper);
    BitmapFont::drawText(big.image, "I", 0, 0, 20, 1, ink);
    const InkBox tall = inkBox(big);
    EXPECT_EQ(tall.maxY - tall.minY + 1, 14);
}

TEST(ImageDraw, FillAndComposite) {
    TestImage target(6, 4, Color{0, 0, 0, 255});
    // Columns -2 to 1 clip to 0 and 1, and rows 1 to 10 clip to 1 to 3.
    ImageDraw::fillRect(target.image, -2, 1, 4, 10, Color{9, 8, 7, 255});
    EXPECT_EQ(target.at(0, 1), (Color{9, 8, 7, 255}));
    EXPECT_EQ(target.at(1, 3), (Color{9, 8, 7, 255}));
    EXPECT_EQ(target.at(2, 1), (Color{0, 0, 0, 255}));
    EXPECT_EQ(target.at(0, 0), (Color{0, 0, 0, 255}));

    TestImage source(3, 3, std::vector<Color>{{200, 0, 0, 255}, {0, 0, 0, 0}, {100, 100, 100, 128},
                                               {1, 1, 1, 255}, {1, 1, 1, 255}, {1, 1, 1, 255},
                                               {1, 1, 1, 255}, {1, 1, 1, 255}, {1, 1, 1, 255}});
    // Source row 0 lands above the target and source column 2 lands past x = 5, so target (4, 0)
    // takes source (0, 1) and (5, 1) takes source (1, 2).
    ImageDraw::drawImage(target.image, source.image, 4, -1);  // clipped on two sides
    EXPECT_EQ(target.at(4, 0), (Color{1, 1, 1, 255}));
    EXPECT_EQ(target.at(5, 1), (Color{1, 1, 1, 255}));

    TestImage plain(3, 1, Color{0, 0, 0, 255});
    ImageDraw::drawImage(plain.image, source.image, 0, 0);
    EXPECT_EQ(plain.at(0, 0), (Color{200, 0, 0, 255}));
    EXPECT_EQ(plain.at(1, 0), (Color{0, 0, 0, 255}));  // transparent leaves the pixel
    // Alpha 128 of grey 100 over black: 100 × 128 / 255 ≈ 50.
    EXPECT_EQ(plain.at(2, 0), (Color{50, 50, 50, 255}));

    // Over a transparent pixel the source is kept as it is.
    EXPECT_EQ(ImageDraw::blendOver(Color{}, Color{100, 100, 100, 128}), (Color{100, 100, 100, 128}));
}
