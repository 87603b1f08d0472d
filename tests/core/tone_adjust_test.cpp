/*
 * Checks the tone stages against hand-worked pixels. These cover the fast exp2 and log2 helpers,
 * byte rounding, the levels lookup table, hue shift and the combined brightness, contrast,
 * exposure, saturation and tint pass. Invalid or oversized images must be left untouched. Each
 * stage must give identical results on one and eight threads.
 */
#include "core/tone_adjust.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/processing_settings.h"
#include "support/stage_fixtures.h"

namespace {

using ToneAdjust::fastExp2;
using ToneAdjust::fastLog2;
using ToneAdjust::to8;

// Settings whose only non-default fields are the colour adjustments.
ProcessingSettings adjustments(float brightness, float contrast, float exposure, float saturation, Vec3 tint,
                               float tintStrength) {
    // Starts from default settings, so any other stage the settings drive stays at its default.
    ProcessingSettings s;
    s.brightness = brightness;
    s.contrast = contrast;
    s.exposure = exposure;
    s.saturation = saturation;
    s.tintColor = tint;
    s.tintStrength = tintStrength;
    return s;
}

TEST(ToneAdjust, FastMathAndByteConversion) {
    struct Exp { float x, expected; };
    for (Exp c : {Exp{0, 1}, {1, 2}, {-1, 0.5f}, {2, 4}, {0.5f, 1.4142135f}, {-2.5f, 0.1767767f}})
        EXPECT_NEAR(fastExp2(c.x), c.expected, c.expected * 2e-6f) << c.x;
    for (float t : {0.5f, 0.25f, 0.7f, 0.01f, 0.999f})
        EXPECT_NEAR(fastLog2(t), std::log2(t), 2e-5f) << t;
    EXPECT_TRUE(std::isnan(fastExp2(std::nanf(""))));

    struct Byte { float x; int expected; };
    // 0.5 gives 127.5 and rounds up to 128, 1/255 gives exactly 1, and NaN and negative inputs
    // give 0.
    for (Byte c : {Byte{0, 0}, {1, 255}, {0.5f, 128}, {-1, 0}, {2, 255}, {std::nanf(""), 0}, {1.0f / 255, 1}})
        EXPECT_EQ(to8(c.x), c.expected) << c.x;
}

TEST(ToneAdjust, LevelsTable) {
    uint8_t table[256];
    ToneAdjust::buildLevelsTable(0, 1, 1, table);
    for (int j = 0; j < 256; ++j) EXPECT_EQ(table[j], j);

    // Entries at or below the black point are 0, at or above the white point 255.
    ToneAdjust::buildLevelsTable(0.2f, 0.8f, 1, table);
    // Black point 0.2 maps to entry 51 and white point 0.8 maps to entry 204. At 128: (128/255 -
    // 0.2) / 0.6 × 255 ≈ 128.3, which rounds to 128.
    for (int j = 0; j <= 51; ++j) EXPECT_EQ(table[j], 0) << j;
    for (int j = 204; j < 256; ++j) EXPECT_EQ(table[j], 255) << j;
    EXPECT_EQ(table[128], 128);

    // Equal points: the range is 1/255, a step at the black point, no division by zero.
    ToneAdjust::buildLevelsTable(0.5f, 0.5f, 1, table);
    // 0.5 × 255 is 127.5, so 127 falls below the step and 129 above it; entry 128 sits on the step
    // and is not checked.
    for (int j = 0; j <= 127; ++j) EXPECT_EQ(table[j], 0) << j;
    for (int j = 129; j < 256; ++j) EXPECT_EQ(table[j], 255) << j;

    // Gamma above 1 brightens mid-tones; 0.2 uses exponent 5.
    struct GammaCase { float gamma; int j; };
    // The table uses exponent 1 / gamma. For example, gamma 2 at j = 128 gives sqrt(128/255) × 255
    // ≈ 180.7.
    for (GammaCase c : {GammaCase{2, 128}, {3, 64}, {0.2f, 128}, {0.2f, 250}, {0.5f, 200}}) {
        ToneAdjust::buildLevelsTable(0, 1, c.gamma, table);
        const double exact = std::pow(c.j / 255.0, 1.0 / c.gamma) * 255.0;
        EXPECT_NEAR(table[c.j], exact, 1.0) << c.gamma << " " << c.j;
    }
    uint8_t floorTable[256];
    // Gamma 0.001 must build exactly the same table as 0.01, while the ends stay at 0 and 255.
    ToneAdjust::buildLevelsTable(0, 1, 0.001f, table);
    ToneAdjust::buildLevelsTable(0, 1, 0.01f, floorTable);
    for (int j = 0; j < 256; ++j) EXPECT_EQ(table[j], floorTable[j]) << j;
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
}

TEST(ToneAdjust, LevelsLeaveAlphaAndTransparentPixels) {
    // The half-transparent pixel goes through the table with its alpha of 128 kept; the fully
    // transparent pixel is left exactly as it was.
    TestImage f(2, 1, {Color{100, 150, 200, 128}, Color{100, 150, 200, 0}});
    applyLevels(f.image, 0.2f, 0.6f, 1.0f);
    uint8_t table[256];
    ToneAdjust::buildLevelsTable(0.2f, 0.6f, 1.0f, table);
    EXPECT_EQ(f.at(0, 0), (Color{table[100], table[150], table[200], 128}));
    EXPECT_EQ(f.at(1, 0), (Color{100, 150, 200, 0}));
}

TEST(ToneAdjust, HueShiftCases) {
    struct Case { Color in; float degrees; Color out; };
    // A 30 degree shift from red gives green 127.5, which rounds to 128. Grey has no hue and does
    // not move, ±360 returns the input, alpha 0 pixels are skipped, and NaN, infinity and 1e30
    // leave the pixel unchanged.
    const Case cases[] = {
        {{255, 0, 0, 255}, 120, {0, 255, 0, 255}},
        {{255, 0, 0, 255}, 60, {255, 255, 0, 255}},
        {{255, 0, 0, 255}, -120, {0, 0, 255, 255}},
        {{255, 0, 0, 255}, 180, {0, 255, 255, 255}},
        {{255, 0, 0, 255}, 30, {255, 128, 0, 255}},
        {{0, 255, 0, 200}, 120, {0, 0, 255, 200}},
        {{200, 100, 50, 255}, 360, {200, 100, 50, 255}},
        {{200, 100, 50, 255}, -360, {200, 100, 50, 255}},
        {{90, 90, 90, 255}, 77, {90, 90, 90, 255}},
        {{255, 0, 0, 0}, 120, {255, 0, 0, 0}},
        // A shift that is not a number must not reach the sector table.
        {{255, 0, 0, 255}, std::nanf(""), {255, 0, 0, 255}},
        {{255, 0, 0, 255}, INFINITY, {255, 0, 0, 255}},
        {{255, 0, 0, 255}, 1e30f, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        TestImage f(1, 1, {c.in});
        applyHueShift(f.image, c.degrees);
        EXPECT_EQ(f.at(0, 0), c.out) << c.degrees;
    }
}

TEST(ToneAdjust, ColorAdjustmentCases) {
    struct Case {
        const char* name;
        Color in;
        float brightness, contrast, exposure, saturation, tintR, tintG, tintB, tintStrength;
        Color out;
    };
    // Exposure scales by 2^exposure, so 128 doubles to 256 and clamps to 255, while 2 halves to 1.
    // Brightness 0.5 adds 127.5: 100 becomes 227.5, which rounds to 228. In the
    // luma-before-clamping case red sits at 1.5, so luma is 0.5 plus the full red weight, 127.5 +
    // 54 ≈ 182. A half tint towards (1, 0, 0) takes 255 to 127.5, which rounds to 128. Unlike
    // levels and hue, alpha 0 pixels are still adjusted.
    const Case cases[] = {
        {"exposure +1 doubles", {128, 64, 0, 255}, 0, 0, 1, 0, 1, 1, 1, 0, {255, 128, 0, 255}},
        {"exposure -1 halves", {200, 100, 2, 255}, 0, 0, -1, 0, 1, 1, 1, 0, {100, 50, 1, 255}},
        {"contrast -1 is flat grey", {0, 77, 255, 255}, 0, -1, 0, 0, 1, 1, 1, 0, {128, 128, 128, 255}},
        {"brightness adds", {0, 100, 250, 255}, 0.5f, 0, 0, 0, 1, 1, 1, 0, {128, 228, 255, 255}},
        {"saturation -1 gives luma", {255, 0, 0, 255}, 0, 0, 0, -1, 1, 1, 1, 0, {54, 54, 54, 255}},
        // Luma is taken from the unclamped curve: red at 1.5 counts in full.
        {"luma before clamping", {255, 0, 0, 255}, 0.5f, 0, 0, -1, 1, 1, 1, 0, {182, 182, 182, 255}},
        {"saturation +1 pushes apart", {150, 100, 100, 255}, 0, 0, 0, 1, 1, 1, 1, 0, {189, 89, 89, 255}},
        {"full red tint", {200, 200, 200, 255}, 0, 0, 0, 0, 1, 0, 0, 1, {200, 0, 0, 255}},
        {"half red tint", {255, 255, 255, 255}, 0, 0, 0, 0, 1, 0, 0, 0.5f, {255, 128, 128, 255}},
        {"transparent pixel changes too", {100, 100, 100, 0}, 0, 0, 1, 0, 1, 1, 1, 0, {200, 200, 200, 0}},
    };
    for (const Case& c : cases) {
        TestImage f(1, 1, {c.in});
        applyColorAdjustments(f.image, adjustments(c.brightness, c.contrast, c.exposure, c.saturation,
                                                   {c.tintR, c.tintG, c.tintB}, c.tintStrength));
        EXPECT_EQ(f.at(0, 0), c.out) << c.name;
    }
}

// The refused images are an Rgb8 format, a width of 16385, and 16384 × 4097 pixels, one row past
// 16384 × 4096 = 64 Mi.
TEST(ToneAdjust, InvalidImagesUntouched) {
    TestImage f(2, 2, Color{10, 200, 30, 255});
    const std::vector<Color> before = f.colors();
    Image rgb = f.image;
    rgb.format = PixelFormat::Rgb8;
    Image tooWide = f.image;
    tooWide.width = 16385;
    tooWide.height = 1;
    Image tooMany = f.image;
    tooMany.width = 16384;
    tooMany.height = 4097;
    const ProcessingSettings adjust = adjustments(0.5f, 0.5f, 1, 1, {1, 0, 0}, 1);
    for (Image* image : {&rgb, &tooWide, &tooMany}) {
        applyLevels(*image, 0.5f, 0.6f, 2.0f);
        applyHueShift(*image, 90);
        applyColorAdjustments(*image, adjust);
    }
    EXPECT_EQ(f.colors(), before);
}

TEST(ToneAdjust, SameOutputOnOneAndEightThreads) {
    // Above 2^20 pixels, so the row-parallel stages really split.
    const TestImage source = TestImages::noise(1100, 1000, 7, false);
    const ProcessingSettings adjust = adjustments(0.1f, 0.2f, 0.3f, -0.4f, {0.9f, 0.5f, 0.2f}, 0.3f);
    auto run = [&](int threads) {
        return colorsAfterStage(source, threads, [&](Image& image) {
            applyLevels(image, 0.1f, 0.9f, 1.7f);
            applyHueShift(image, -73.5f);
            applyColorAdjustments(image, adjust);
        });
    };
    const std::vector<Color> single = run(1);
    EXPECT_EQ(run(8), single);
    // A second single-thread run also confirms that repeated runs are identical.
    EXPECT_EQ(run(1), single);
}

}  // namespace
