#include "core/transparent_fill.h"

#include <gtest/gtest.h>

#include "support/test_images.h"

namespace {

const Color red{255, 0, 0, 255};
const Color blue{0, 0, 255, 255};
const Color hidden{7, 7, 7, 0};

Color rgbOf(Color c, uint8_t alpha) { return Color{c.r, c.g, c.b, alpha}; }

TEST(TransparentFill, Cases) {
    struct Case {
        const char* name;
        int w, h;
        std::vector<Color> in;
        std::vector<Color> expect;
    };
    const Case cases[] = {
        // Backward pass: a transparent run left of an opaque pixel takes its colour.
        {"row left of opaque", 3, 1, {hidden, hidden, red}, {rgbOf(red, 0), rgbOf(red, 0), red}},
        // Forward pass: right of and below opaque pixels.
        {"right of and below opaque", 2, 2, {red, hidden, hidden, hidden},
         {red, rgbOf(red, 0), rgbOf(red, 0), rgbOf(red, 0)}},
        // The left neighbour wins over the pixel above.
        {"left before above", 2, 2, {red, red, blue, hidden}, {red, red, blue, rgbOf(blue, 0)}},
        {"fully opaque unchanged", 2, 1, {red, blue}, {red, blue}},
        {"fully transparent unchanged", 2, 1, {hidden, Color{1, 2, 3, 0}}, {hidden, Color{1, 2, 3, 0}}},
        // Semi-transparent pixels count as visible and keep their colour.
        {"partial alpha is a source", 3, 1, {Color{10, 20, 30, 1}, hidden, hidden},
         {Color{10, 20, 30, 1}, Color{10, 20, 30, 0}, Color{10, 20, 30, 0}}},
    };
    for (const Case& c : cases) {
        TestImage img(c.w, c.h, c.in);
        fillTransparentEdges(img.image);
        EXPECT_EQ(img.colors(), c.expect) << c.name;
    }
}

TEST(TransparentFill, FillsEveryHiddenPixelAndTouchesNothingVisible) {
    // One opaque pixel in the bottom-left corner reaches the whole image.
    TestImage img(6, 5, hidden);
    img.at(0, 4) = blue;
    fillTransparentEdges(img.image);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const Color expect = x == 0 && y == 4 ? blue : rgbOf(blue, 0);
            EXPECT_EQ(img.at(x, y), expect) << x << "," << y;
        }

    TestImage mixed = TestImages::pattern(17, 9, true);
    const TestImage before = mixed.clone();
    fillTransparentEdges(mixed.image);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) {
            EXPECT_EQ(mixed.at(x, y).a, before.at(x, y).a);
            if (before.at(x, y).a != 0) { EXPECT_EQ(mixed.at(x, y), before.at(x, y)); }
        }

    TestImage refused(2, 1, {red, hidden});
    refused.image.format = PixelFormat::Rgb8;
    fillTransparentEdges(refused.image);
    refused.image.format = PixelFormat::Rgba8;
    EXPECT_EQ(refused.at(1, 0), hidden);
}

}  // namespace
