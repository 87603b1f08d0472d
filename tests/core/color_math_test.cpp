/*
 * Tests the colour-space helpers: a fast cube root, sRGB bytes to Oklab and back to linear light,
 * and Oklch to linear with a gamut flag. It also covers RGB and HSV in both directions, hex text
 * and palette-list equality. The Oklab tests pin results to reference numbers and also, bit for
 * bit, to the scalar formula fed from srgbToLinearTable. Any change in the order of the float
 * arithmetic shows up there.
 */
#include "core/color_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/srgb.h"

namespace {

TEST(ColorMath, FastCbrt) {
    // Zero and negative inputs are expected to give 0. Positive inputs must stay within a relative
    // error of 2e-6 of std::cbrt across ten orders of magnitude.
    EXPECT_EQ(fastCbrt(0.0f), 0.0f);
    EXPECT_EQ(fastCbrt(-8.0f), 0.0f);
    for (float x : {1e-7f, 0.001f, 0.2f, 1.0f, 27.0f, 1000.0f})
        EXPECT_NEAR(fastCbrt(x), std::cbrt(x), std::cbrt(x) * 2e-6f) << x;
}

TEST(ColorMath, OklabKnownValues) {
    const Oklab white = oklabFromSrgb8(255, 255, 255);
    EXPECT_NEAR(white.L, 1.0f, 1e-4f);
    EXPECT_NEAR(white.a, 0.0f, 1e-4f);
    EXPECT_NEAR(white.b, 0.0f, 1e-4f);
    const Oklab black = oklabFromSrgb8(0, 0, 0);
    // Black is compared exactly: every linear channel is 0 and the cube root of 0 is 0, so no
    // rounding can creep in.
    EXPECT_EQ(black.L, 0.0f);
    EXPECT_EQ(black.a, 0.0f);
    EXPECT_EQ(black.b, 0.0f);
    const Oklab red = oklabFromSrgb8(255, 0, 0);
    EXPECT_NEAR(red.L, 0.62796f, 1e-4f);
    EXPECT_NEAR(red.a, 0.22486f, 1e-4f);
    EXPECT_NEAR(red.b, 0.12585f, 1e-4f);
}

// The conversion runs its three cube roots side by side; it must still give
// exactly the published formula evaluated one channel at a time.
TEST(ColorMath, OklabEqualsScalarFormulaBitForBit) {
    const float* lin = srgbToLinearTable();
    int mismatches = 0;
    // Steps of 3, 5 and 7 visit 86 x 52 x 37 = 165,464 colours. Each is compared with !=, so even
    // a last-bit difference counts.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                const float R = lin[r], G = lin[g], B = lin[b];
                const float l = fastCbrt(0.4122214708f * R + 0.5363325363f * G + 0.0514459929f * B);
                const float m = fastCbrt(0.2119034982f * R + 0.6806995451f * G + 0.1073969566f * B);
                const float s = fastCbrt(0.0883024619f * R + 0.2817188376f * G + 0.6299787005f * B);
                const float L = 0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s;
                const float A = 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s;
                const float Bb = 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s;
                const Oklab got = oklabFromSrgb8(r, g, b);
                if (got.L != L || got.a != A || got.b != Bb) ++mismatches;
            }
    EXPECT_EQ(mismatches, 0);
}

TEST(ColorMath, OklabRoundTripsToLinear) {
    const float* lin = srgbToLinearTable();
    for (Color c : {Color{255, 0, 0, 255}, {12, 200, 90, 255}, {250, 250, 3, 255}, {1, 2, 3, 255}}) {
        // The result is compared with the linear table entries, so srgbFromOklab returns
        // linear-light channels.
        const Vec3 back = srgbFromOklab(oklabFromSrgb8(c.r, c.g, c.b));
        EXPECT_NEAR(back.x, lin[c.r], 1e-4f);
        EXPECT_NEAR(back.y, lin[c.g], 1e-4f);
        EXPECT_NEAR(back.z, lin[c.b], 1e-4f);
    }
}

TEST(ColorMath, OklabFromFloatRoundsAndClamps) {
    auto same = [](Oklab x, Oklab y) { return x.L == y.L && x.a == y.a && x.b == y.b; };
    // Float channels are rounded to the nearest byte and clamped. 255.6 becomes 255, 127.4 becomes
    // 127, 10.5 rounds up to 11, -3 and -0.9 become 0, 1e9 becomes 255, and NaN is taken as 0.
    EXPECT_TRUE(same(oklabFromSrgbFloat(255.6f, -3.0f, 127.4f), oklabFromSrgb8(255, 0, 127)));
    EXPECT_TRUE(same(oklabFromSrgbFloat(10.5f, -0.9f, 1e9f), oklabFromSrgb8(11, 0, 255)));
    EXPECT_TRUE(same(oklabFromSrgbFloat(std::nanf(""), 0.0f, 0.0f), oklabFromSrgb8(0, 0, 0)));
}

TEST(ColorMath, OklchGamut) {
    // Chroma 0 is a neutral grey, so its red and green come out equal. Chroma 0.4 at lightness
    // 0.5, or lightness 1.2, reports inGamut false.
    const LinearInGamut grey = oklchToLinear(0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(grey.inGamut);
    EXPECT_NEAR(grey.linear.x, grey.linear.y, 1e-5f);
    EXPECT_FALSE(oklchToLinear(0.5f, 0.4f, 1.0f, 0.0f).inGamut);
    EXPECT_FALSE(oklchToLinear(1.2f, 0.0f, 1.0f, 0.0f).inGamut);
}

TEST(ColorMath, RgbToHsv) {
    struct Case { Color c; float h, s, v; };
    // Hue is in degrees, saturation and value in 0..1. A grey has hue and saturation 0, and its
    // alpha of 7 plays no part.
    for (Case c : {Case{{255, 0, 0, 255}, 0.0f, 1.0f, 1.0f},
                   {{0, 255, 0, 255}, 120.0f, 1.0f, 1.0f},
                   {{0, 0, 255, 255}, 240.0f, 1.0f, 1.0f},
                   {{255, 0, 255, 255}, 300.0f, 1.0f, 1.0f},
                   {{128, 128, 128, 7}, 0.0f, 0.0f, 128 / 255.0f},
                   {{0, 0, 0, 255}, 0.0f, 0.0f, 0.0f}}) {
        const Hsv hsv = rgbToHsv(c.c);
        EXPECT_NEAR(hsv.h, c.h, 1e-3f) << int(c.c.r) << "," << int(c.c.g) << "," << int(c.c.b);
        EXPECT_NEAR(hsv.s, c.s, 1e-6f);
        EXPECT_NEAR(hsv.v, c.v, 1e-6f);
    }
}

TEST(ColorMath, HsvToRgb) {
    // Hue wraps by 360 in both directions, and saturation above 1 acts as 1. The alpha argument is
    // copied into the result, value 0.5 rounds 127.5 up to 128, and all-NaN input yields black.
    EXPECT_EQ(hsvToRgb({-30.0f, 0.8f, 0.9f}, 255), hsvToRgb({330.0f, 0.8f, 0.9f}, 255));
    EXPECT_EQ(hsvToRgb({720.0f, 1.0f, 1.0f}, 9), (Color{255, 0, 0, 9}));
    EXPECT_EQ(hsvToRgb({200.0f, 2.0f, 1.0f}, 255), hsvToRgb({200.0f, 1.0f, 1.0f}, 255));
    EXPECT_EQ(hsvToRgb({240.0f, 1.0f, 1.0f}, 255), (Color{0, 0, 255, 255}));
    EXPECT_EQ(hsvToRgb({0.0f, 0.0f, 0.5f}, 255), (Color{128, 128, 128, 255}));
    EXPECT_EQ(hsvToRgb({std::nanf(""), std::nanf(""), std::nanf("")}, 255), (Color{0, 0, 0, 255}));
    // Every byte triple on a coarse lattice survives the round trip.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                // 18 values per channel, 0 to 255 in steps of 15, give 5,832 colours, and each
                // must come back exactly with its alpha of 200.
                const Color c{uint8_t(r), uint8_t(g), uint8_t(b), 200};
                EXPECT_EQ(hsvToRgb(rgbToHsv(c), 200), c) << r << "," << g << "," << b;
            }
}

TEST(ColorMath, HexAndListEquality) {
    // Upper-case hex, with alpha appended only when it is not 255.
    EXPECT_EQ(colorToHex({255, 128, 0, 255}), "#FF8000");
    EXPECT_EQ(colorToHex({255, 128, 0, 16}), "#FF800010");
    EXPECT_EQ(colorToHex({0, 0, 0, 0}), "#00000000");

    const std::vector<Color> a{{1, 2, 3, 255}, {4, 5, 6, 255}};
    // Equality depends on order and on all four channels. A shorter list, an alpha of 254 or a
    // swapped order each differ, and two empty lists are equal.
    EXPECT_TRUE(samePaletteColors(a, a));
    EXPECT_TRUE(samePaletteColors({}, {}));
    EXPECT_FALSE(samePaletteColors(a, {{1, 2, 3, 255}}));
    EXPECT_FALSE(samePaletteColors(a, {{1, 2, 3, 255}, {4, 5, 6, 254}}));
    EXPECT_FALSE(samePaletteColors(a, {{4, 5, 6, 255}, {1, 2, 3, 255}}));
}

}  // namespace
