/*
 * Tests remapToPaletteParallel. The cases cover how the strength argument moves each pixel towards
 * its nearest palette colour, and show that fully transparent pixels are skipped while every
 * remapped pixel keeps its alpha. They also check that images with no palette, no usable size, the
 * wrong layout or no pixels are left alone. Finally, the threaded result must match, byte for
 * byte, a per-pixel reference built from PaletteMatcher::nearest and the packed-colour helpers.
 * The Pixels helper owns each test buffer and points an RGBA8 Image record at it.
 */
#include "core/palette_remap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/packed_color.h"
#include "core/processing_settings.h"
#include "support/thread_count.h"

namespace {

// Pixels owned by a vector; the Image record only points at them.
struct Pixels {
    // The record points into this object's own vector, so it is valid only while this Pixels lives
    // and its vector is not resized; a single mip level and RGBA8 match the layout the remap
    // expects.
    Pixels(int width, int height, std::vector<Color> colors) : colors(std::move(colors)) {
        image.data = this->colors.data();
        image.width = width;
        image.height = height;
        image.mipmaps = 1;
        image.format = PixelFormat::Rgba8;
    }
    std::vector<Color> colors;
    Image image;
};

const std::vector<Color> blackWhite{{0, 0, 0, 255}, {255, 255, 255, 255}};

TEST(PaletteRemap, Strength) {
    const PaletteMatcher white(std::vector<Color>{{255, 255, 255, 255}}, ColorMatch::Rgb, 0);
    struct Case { float strength; Color out; };
    // Zero, negative and NaN strengths leave the black pixel as it was; 0.5 lands halfway from 0
    // to 255, which the test expects as 128. 1.0 and anything above it give the full palette
    // colour, and alpha 200 is kept in every case.
    for (Case c : {Case{0.0f, {0, 0, 0, 200}},
                   {-1.0f, {0, 0, 0, 200}},
                   {std::nanf(""), {0, 0, 0, 200}},
                   {0.5f, {128, 128, 128, 200}},
                   {1.0f, {255, 255, 255, 200}},
                   {2.0f, {255, 255, 255, 200}}}) {
        Pixels p(1, 1, {{0, 0, 0, 200}});
        remapToPaletteParallel(p.image, white, c.strength);
        EXPECT_EQ(p.colors[0], c.out) << c.strength;
    }
}

TEST(PaletteRemap, AlphaDecidesWhichPixelsMove) {
    const PaletteMatcher matcher(blackWhite, ColorMatch::Rgb, 0);
    // Only alpha 0 holds a pixel back: alpha 1 still snaps (200, 210, 210 is nearer white), and
    // (20, 30, 40) goes to black.
    Pixels p(3, 1, {{200, 10, 10, 0}, {200, 210, 210, 1}, {20, 30, 40, 255}});
    remapToPaletteParallel(p.image, matcher, 1.0f);
    EXPECT_EQ(p.colors[0], (Color{200, 10, 10, 0}));
    EXPECT_EQ(p.colors[1], (Color{255, 255, 255, 1}));
    EXPECT_EQ(p.colors[2], (Color{0, 0, 0, 255}));
}

TEST(PaletteRemap, LeavesUnsuitableInputAlone) {
    const std::vector<Color> original{{20, 30, 40, 255}, {220, 230, 240, 255}};
    const PaletteMatcher empty(std::vector<Color>{}, ColorMatch::Rgb, 0);
    const PaletteMatcher matcher(blackWhite, ColorMatch::Rgb, 0);

    Pixels withEmptyPalette(2, 1, original);
    remapToPaletteParallel(withEmptyPalette.image, empty, 1.0f);
    EXPECT_EQ(withEmptyPalette.colors, original);

    Pixels notRgba(2, 1, original);
    notRgba.image.format = PixelFormat::Rgb8;
    remapToPaletteParallel(notRgba.image, matcher, 1.0f);
    EXPECT_EQ(notRgba.colors, original);

    Pixels badSize(2, 1, original);
    badSize.image.width = -2;
    remapToPaletteParallel(badSize.image, matcher, 1.0f);
    EXPECT_EQ(badSize.colors, original);

    // A null data pointer with a plausible size must simply return; the test passes as long as
    // nothing is read or written.
    Image noData{nullptr, 4, 4, 1, PixelFormat::Rgba8};
    remapToPaletteParallel(noData, matcher, 1.0f);
}

// Large enough to be split over threads; runs of equal colours, varied alpha
// and a partial strength exercise every path.
TEST(PaletteRemap, SameBytesOnOneAndEightThreadsAndPerPixelLookup) {
    const int width = 1031, height = 1029;
    std::mt19937 rng(42);
    std::vector<Color> source(size_t(width) * height);
    for (size_t i = 0; i < source.size(); ++i) {
        const uint32_t v = rng();
        // When the top four bits are below 5 (5 chances in 16) the previous colour repeats, giving
        // runs of equal pixels; i > 0 keeps the first pixel from looking back.
        source[i] = (v >> 28) < 5 && i > 0 ? source[i - 1] : Color{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        // About one pixel in sixteen becomes fully transparent, so the skip path is exercised
        // throughout the image.
        if ((v >> 24) < 16) source[i].a = 0;
    }
    std::vector<Color> palette;
    for (int i = 0; i < 16; ++i) {
        const uint32_t v = rng();
        palette.push_back({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255});
    }
    for (ColorMatch mode : {ColorMatch::Rgb, ColorMatch::Oklab, ColorMatch::Luminance})
        for (float strength : {1.0f, 0.7f}) {
            const PaletteMatcher matcher(palette, mode, int64_t(width) * height);
            std::vector<Color> expected = source;
            // Reference result, one pixel at a time: transparent pixels stay, the others take the
            // nearest palette colour with their own alpha, blended from the packed original when
            // strength is below 1.
            for (Color& c : expected) {
                if (c.a == 0) continue;
                const Color n = palette[size_t(matcher.nearest(c.r, c.g, c.b))];
                const PackedColor target = packColor(n.r, n.g, n.b, c.a);
                c = unpackColor(strength < 1.0f ? lerpPackedColor(packColor(c), target, strength) : target);
            }
            for (int threads : {1, 8}) {
                // The scope sets the worker count for this iteration only; one thread and eight
                // threads must both give exactly the reference bytes.
                ThreadCountScope override(threads);
                Pixels p(width, height, source);
                remapToPaletteParallel(p.image, matcher, strength);
                EXPECT_TRUE(std::memcmp(p.colors.data(), expected.data(), expected.size() * sizeof(Color)) == 0)
                    << "mode " << int(mode) << " strength " << strength << " threads " << threads;
            }
        }
}

}  // namespace
