/*
 * Checks each per-frame animation effect (hue or palette cycling, ordered dithering, glitch,
 * chromatic offset and CRT) by running it on small generated images and comparing exact pixel
 * values. Each effect takes the image, the frame index, the frame count, its settings and an
 * optional palette matcher or scratch buffer, and the index over the count sets the phase.
 * applyFrameEffects is tested as the chain that copies the source frame and runs the enabled
 * effects in a fixed order. effectPaletteMatcher is tested as a cache in the render state that
 * builds a matcher only when an enabled effect needs one.
 */
#include "anim/animation_effects.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "support/test_images.h"

namespace {

const Color red{255, 0, 0, 255};
const Color cyan{0, 255, 255, 255};

// Wraps TestImages::solid so most cases can use a 2 x 2 image of one colour.
TestImage solid(Color c, int w = 2, int h = 2) { return TestImages::solid(w, h, c); }

// Runs the hue cycle alone on one pixel and returns the result, so each case reduces to one colour
// comparison; the matcher is null because hue rotation needs no palette.
Color cycledHue(Color c, int i, int n, float speed, float range) {
    TestImage img = solid(c, 1, 1);
    CycleSettings s;
    s.speed = speed;
    s.range = range;
    applyCycleEffect(img.image, i, n, s, nullptr);
    return img.at(0, 0);
}

TEST(CycleEffect, HueShiftFollowsPhaseCyclesAndRange) {
    struct Case {
        const char* name;
        int i, n;
        float speed, range;
        Color expected;
    };
    // Red and cyan are half a turn apart, so they mark phases 0 and 0.5, and frame 15 of 30 is
    // half way. The speed cases expect whole cycles: 2.4 gives two turns, back to red at half way,
    // 2.5 gives three, landing on cyan, and 0.1 still gives one. Range 0.5 expects a swing that
    // reaches half a turn at the midpoint and is back at the source on frames 0 and 30.
    const Case cases[] = {
        {"frame 0 is the source", 0, 30, 1.0f, 1.0f, red},
        {"half way is half a turn", 15, 30, 1.0f, 1.0f, cyan},
        {"range 0.5 peaks at half a turn", 15, 30, 1.0f, 0.5f, cyan},
        {"range 0.5 starts at 0", 0, 30, 1.0f, 0.5f, red},
        {"frame 30 wraps to frame 0", 30, 30, 1.0f, 0.5f, red},
        {"speed 2.4 runs two cycles", 15, 30, 2.4f, 1.0f, red},
        {"speed 2.5 runs three", 15, 30, 2.5f, 1.0f, cyan},
        {"speed 0.1 runs one", 15, 30, 0.1f, 1.0f, cyan},
        {"a third of a turn", 10, 30, 1.0f, 1.0f, Color{0, 255, 0, 255}},
        {"one frame never moves", 5, 1, 1.0f, 1.0f, red},
        {"negative range holds still", 15, 30, 1.0f, -1.0f, red},
    };
    // Each case's name goes into its failure message.
    for (const Case& c : cases) EXPECT_EQ(cycledHue(red, c.i, c.n, c.speed, c.range), c.expected) << c.name;
    // Grey has zero saturation, so a hue shift cannot change it, and the alpha of 200 is expected
    // to pass through.
    EXPECT_EQ(cycledHue(Color{90, 90, 90, 200}, 15, 30, 1.0f, 1.0f), (Color{90, 90, 90, 200})) << "grey has no hue";
}

TEST(CycleEffect, HslRoundTripsKnownColours) {
    // Hue, saturation and lightness are in 0..1, with hue 2/3 giving blue; the last argument
    // becomes the alpha, as the 9 shows.
    EXPECT_EQ(hslToRgba(0.0f, 1.0f, 0.5f, 9), (Color{255, 0, 0, 9}));
    EXPECT_EQ(hslToRgba(2.0f / 3.0f, 1.0f, 0.5f, 255), (Color{0, 0, 255, 255}));
    // Zero saturation ignores the hue and gives grey; lightness 0.5 expects 128, so 127.5 is
    // rounded up.
    EXPECT_EQ(hslToRgba(0.3f, 0.0f, 0.5f, 255), (Color{128, 128, 128, 255}));
    // Lightness 0.25 at full saturation halves red: 127.5 rounds to 128.
    EXPECT_EQ(hslToRgba(0.0f, 1.0f, 0.25f, 255), (Color{128, 0, 0, 255}));
    // Lightness above 1 is expected to clamp to white rather than wrap.
    EXPECT_EQ(hslToRgba(0.0f, 0.0f, 1.5f, 255), (Color{255, 255, 255, 255}));
}

TEST(CycleEffect, PaletteRotationStepsThroughThePalette) {
    const std::vector<Color> palette = {{0, 0, 0, 255}, {80, 80, 80, 255}, {160, 160, 160, 255}, {240, 240, 240, 255}};
    const PaletteMatcher matcher(palette, ColorMatch::Rgb, 16);
    CycleSettings s;
    s.paletteRotation = true;
    for (int i = 0; i < 30; ++i) {
        // Each pixel is its palette entry with red raised by 5, so the matcher must snap it back
        // to the nearest entry before rotating.
        TestImage img = TestImages::fromFunction(4, 1, [&](int x, int) { return Color{uint8_t(palette[size_t(x)].r + 5), palette[size_t(x)].g, palette[size_t(x)].b, 255}; });
        img.at(3, 0).a = 0;  // untouched
        applyCycleEffect(img.image, i, 30, s, &matcher);
        // Four entries over 30 frames shift by 4i / 30 truncated, so frame 15 gives 2; frames 0 to
        // 7 give 0 because 4 x 7 / 30 is still 0.
        const int shift = i < 8 ? 0 : (4 * i) / 30;
        for (int x = 0; x < 3; ++x) EXPECT_EQ(img.at(x, 0), palette[size_t((x + shift) % 4)]) << "frame " << i;
        // The clear pixel keeps its raised red of 240 + 5 = 245, so zero-alpha pixels are skipped.
        EXPECT_EQ(img.at(3, 0).r, 245) << "a clear pixel keeps its colour";
    }
}

// With range 0.5 the shift swings out and back instead of wrapping: over four frames the expected
// shifts are 0, 1, 2, 1, peaking in the middle frame.
TEST(CycleEffect, PaletteRotationWithPartialRangeSwings) {
    const std::vector<Color> palette = {{0, 0, 0, 255}, {80, 80, 80, 255}, {160, 160, 160, 255}, {240, 240, 240, 255}};
    const PaletteMatcher matcher(palette, ColorMatch::Rgb, 16);
    CycleSettings s;
    s.paletteRotation = true;
    s.range = 0.5f;  // swings over two colours
    const int expectedShift[] = {0, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        TestImage img = solid(palette[0], 1, 1);
        applyCycleEffect(img.image, i, 4, s, &matcher);
        EXPECT_EQ(img.at(0, 0), palette[size_t(expectedShift[i])]) << i;
    }
}

// Dithers a flat mid-grey image two rows high and returns each pixel's red offset from 128 on row
// y, so a test reads the applied threshold pattern directly.
std::vector<int> ditherRow(int patternSize, int i, int n, int width, int y = 0) {
    TestImage img = solid(Color{128, 128, 128, 255}, width, 2);
    DitherSettings s;
    s.intensity = 1.0f;
    s.patternSize = patternSize;
    applyDitherEffect(img.image, i, n, s, nullptr);
    std::vector<int> out;
    for (int x = 0; x < width; ++x) out.push_back(img.at(x, y).r - 128);
    return out;
}

TEST(DitherEffect, BayerOffsetsAndScrolling) {
    // 2 x 2: t = 0, 2 / 3, 1 gives -24, 8 / 24, -8 at amplitude 64.
    EXPECT_EQ(ditherRow(2, 0, 4, 2), (std::vector<int>{-24, 8}));
    // Row 1 of the 2 x 2 pattern holds the thresholds t = 1 and 1 / 3.
    EXPECT_EQ(ditherRow(2, 0, 4, 2, 1), (std::vector<int>{24, -8}));
    EXPECT_EQ(ditherRow(0, 0, 4, 2), (std::vector<int>{-24, 8})) << "pattern size 0 is 2 x 2";
    // 4 x 4 starts with the row 0, 8, 2, 10: offsets 4t - 30.
    EXPECT_EQ(ditherRow(3, 0, 4, 4), (std::vector<int>{-30, 2, -22, 10})) << "pattern size 3 is 4 x 4";
    EXPECT_EQ(ditherRow(4, 0, 4, 4), (std::vector<int>{-30, 2, -22, 10}));
    // A quarter of the way the pattern has moved one column (twice as fast across).
    EXPECT_EQ(ditherRow(2, 1, 4, 2), (std::vector<int>{8, -24}));
    // Half way: one row down and a whole turn across.
    EXPECT_EQ(ditherRow(2, 2, 4, 2), (std::vector<int>{24, -8}));
    // At 8 x 8 only the first entry of row 0 is checked.
    const std::vector<int> eight = ditherRow(8, 0, 4, 8);
    EXPECT_EQ(eight[0], -32);  // t = 0 at 8 x 8: ((0.5 / 64) - 0.5) x 64 = -31.5, rounded away from zero
}

TEST(DitherEffect, SnapsOnlyWhenEveryVisiblePixelIsInThePalette) {
    const std::vector<Color> palette = {{0, 0, 0, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}};
    const PaletteMatcher matcher(palette, ColorMatch::Rgb, 64);
    DitherSettings s;
    s.intensity = 1.0f;
    s.patternSize = 2;
    auto inPalette = [&](Color c) {
        for (const Color& p : palette)
            if (p.r == c.r && p.g == c.g && p.b == c.b) return true;
        return false;
    };

    // The three palette colours repeat along diagonals, so every visible pixel starts on the
    // palette.
    TestImage onPalette = TestImages::fromFunction(4, 4, [&](int x, int y) { return palette[size_t((x + y) % 3)]; });
    onPalette.at(0, 0) = Color{1, 2, 3, 0};  // clear pixels are not tested and not touched
    applyDitherEffect(onPalette.image, 0, 4, s, &matcher);
    int changed = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            if (x == 0 && y == 0) continue;
            EXPECT_TRUE(inPalette(onPalette.at(x, y))) << x << "," << y;
            // Counts pixels that moved to another entry, showing the dither did change colours
            // while staying on the palette.
            changed += onPalette.at(x, y) != palette[size_t((x + y) % 3)];
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(onPalette.at(0, 0), (Color{1, 2, 3, 0}));

    // One grey off the palette: no snapping, amplitude 64 x intensity.
    TestImage offPalette = solid(Color{100, 100, 100, 255});
    s.intensity = 0.5f;
    applyDitherEffect(offPalette.image, 0, 4, s, &matcher);
    // Intensity 0.5 halves the amplitude to 32, so the 2 x 2 offsets -24 and 8 on row 0 become -12
    // and 4.
    EXPECT_EQ(offPalette.at(0, 0).r, 100 - 12);
    EXPECT_EQ(offPalette.at(1, 0).r, 100 + 4);
}

TEST(DitherEffect, ZeroAndHugeIntensity) {
    TestImage img = solid(Color{10, 20, 30, 255});
    DitherSettings s;
    s.intensity = 0.0f;
    applyDitherEffect(img.image, 3, 4, s, nullptr);
    // Intensity 0 leaves pixels unchanged even on a non-zero frame.
    EXPECT_EQ(img.at(1, 1), (Color{10, 20, 30, 255}));

    // An offset beyond any byte saturates instead of overflowing.
    s.intensity = 1e30f;
    s.patternSize = 2;
    applyDitherEffect(img.image, 0, 4, s, nullptr);
    // The negative threshold at (0, 0) drives every colour channel to 0 and the positive one at
    // (1, 0) to 255, while alpha stays 255.
    EXPECT_EQ(img.at(0, 0), (Color{0, 0, 0, 255}));
    EXPECT_EQ(img.at(1, 0), (Color{255, 255, 255, 255}));
}

// Glitch settings at the given intensity with channel split and block corruption both at 1.
GlitchSettings glitch(float intensity) {
    GlitchSettings g;
    g.intensity = intensity;
    g.channelSplit = 1.0f;
    g.blockCorruption = 1.0f;
    return g;
}

TEST(GlitchEffect, ZeroIntensityIsTheIdentity) {
    const TestImage source = TestImages::pattern(16, 12);
    TestImage img = source.clone();
    applyGlitchEffect(img.image, 5, 30, glitch(0.0f), nullptr);
    EXPECT_EQ(img.colors(), source.colors());
}

TEST(GlitchEffect, DeterministicAndIndependentOfTheScratchBuffer) {
    const TestImage source = TestImages::pattern(32, 24);
    TestImage a = source.clone();
    TestImage b = source.clone();
    // The scratch buffer is filled with junk; equal results show its old contents do not reach the
    // output.
    std::vector<Color> scratch(32 * 24, Color{9, 9, 9, 9});
    // A null scratch and a supplied one must give the same frame for the same index and settings.
    applyGlitchEffect(a.image, 7, 30, glitch(1.0f), nullptr);
    applyGlitchEffect(b.image, 7, 30, glitch(1.0f), scratch.data());
    EXPECT_EQ(a.colors(), b.colors());
    EXPECT_NE(a.colors(), source.colors());
    TestImage other = source.clone();
    // Frame 8 must differ from frame 7, so the glitch pattern depends on the frame index.
    applyGlitchEffect(other.image, 8, 30, glitch(1.0f), nullptr);
    EXPECT_NE(other.colors(), a.colors()) << "the pattern moves with the frame";

    // Far out-of-range settings stay defined.
    GlitchSettings wild = glitch(1e30f);
    wild.speed = 1e30f;
    wild.channelSplit = 1e30f;
    wild.blockCorruption = 50.0f;
    TestImage w = source.clone();
    // No expectation follows: the call only has to complete on huge settings.
    applyGlitchEffect(w.image, 3, 30, wild, nullptr);
}

TEST(GlitchEffect, ChannelSplitMovesRedAndBlueApart) {
    // Split only: intensity just above 0 shifts no row (chance 4e-7).
    GlitchSettings g;
    g.intensity = 1e-6f;
    g.blockCorruption = 0.0f;
    g.channelSplit = 0.25f;  // amount 2
    const TestImage source = TestImages::fromFunction(8, 1, [](int x, int) { return Color{uint8_t(x * 10), 50, uint8_t(x * 20), 255}; });
    TestImage img = source.clone();
    applyGlitchEffect(img.image, 15, 60, g, nullptr);  // sin(pi / 2) = 1: e = 2
    // With offset 2, pixel 3 takes red from x = 5 (50) and blue from x = 1 (20), while green stays
    // its own.
    EXPECT_EQ(img.at(3, 0), (Color{50, 50, 20, 255}));
    EXPECT_EQ(img.at(7, 0), (Color{70, 50, 100, 255})) << "red from outside the row keeps its own";
    // At the left edge red comes from x = 2, and blue, whose source x = -2 is outside, keeps its
    // own 0.
    EXPECT_EQ(img.at(0, 0), (Color{20, 50, 0, 255}));
}

TEST(ChromaticEffect, OffsetsByAngleAndPulse) {
    const TestImage source = TestImages::fromFunction(1, 9, [](int, int y) { return Color{uint8_t(y * 10), 7, uint8_t(y * 20), 255}; });
    ChromaticSettings s;
    // An angle of 90 degrees points the offset along y, so red and blue shift between rows.
    s.angle = 90.0f;
    s.maxOffset = 3.0f;
    s.pulsing = false;
    TestImage img = source.clone();
    applyChromaticEffect(img.image, 4, 30, s, nullptr);
    EXPECT_EQ(img.at(0, 4), (Color{70, 7, 20, 255})) << "red from 3 rows below, blue from 3 above";
    EXPECT_EQ(img.at(0, 7), (Color{70, 7, 80, 255})) << "outside the image a channel keeps its own";

    s.pulsing = true;
    TestImage pulsed = source.clone();
    applyChromaticEffect(pulsed.image, 0, 1, s, nullptr);  // half of 3 rounds to 2
    // With offset 2, row 4 takes red from row 6 (60) and blue from row 2 (40).
    EXPECT_EQ(pulsed.at(0, 4), (Color{60, 7, 40, 255}));
}

TEST(ChromaticEffect, AlphaIsTheLargestOfTheThree) {
    // The middle pixel is clear green between two opaque pixels, so its output alpha can only come
    // from the neighbours that supply red and blue.
    TestImage img = TestImages::fromFunction(3, 1, [](int x, int) {
        return x == 1 ? Color{0, 200, 0, 0} : Color{200, 100, 50, 255};
    });
    ChromaticSettings s;
    s.maxOffset = 1.0f;
    s.pulsing = false;
    applyChromaticEffect(img.image, 0, 1, s, nullptr);
    // Red from the right neighbour, own green weighted by its alpha 0, blue from the left.
    EXPECT_EQ(img.at(1, 0), (Color{200, 0, 50, 255}));
}

TEST(CrtEffect, AllZeroSettingsAreTheIdentity) {
    const TestImage source = TestImages::pattern(9, 7, true);
    TestImage img = source.clone();
    // The five fields are positional: the other cases use the first for scanlines, the second for
    // curvature, the third and fourth for vignette and glow, and the fifth for flicker.
    CrtSettings s{0, 0, 0, 0, 0};
    applyCrtEffect(img.image, 3, 30, s, nullptr);
    EXPECT_EQ(img.colors(), source.colors());
}

TEST(CrtEffect, ScanlinesHalveEvenRows) {
    TestImage img = solid(Color{200, 100, 51, 255}, 2, 3);
    CrtSettings s{1.0f, 0, 0, 0, 0};
    applyCrtEffect(img.image, 0, 30, s, nullptr);
    // Rows 0 and 2 are halved, with 25.5 rounding up to 26; row 1 is left as it was.
    EXPECT_EQ(img.at(0, 0), (Color{100, 50, 26, 255}));
    EXPECT_EQ(img.at(1, 1), (Color{200, 100, 51, 255}));
    EXPECT_EQ(img.at(0, 2), (Color{100, 50, 26, 255}));
}

TEST(CrtEffect, CurvedCornersAreBlackOrClear) {
    CrtSettings s{0, 1.0f, 0, 0, 0};
    TestImage opaque = solid(Color{50, 60, 70, 255}, 16, 16);
    applyCrtEffect(opaque.image, 0, 30, s, nullptr);
    // With full curvature the corner falls outside the curved screen and becomes opaque black,
    // while the centre keeps its colour.
    EXPECT_EQ(opaque.at(0, 0), (Color{0, 0, 0, 255}));
    EXPECT_EQ(opaque.at(8, 8), (Color{50, 60, 70, 255}));

    TestImage holey = solid(Color{50, 60, 70, 255}, 16, 16);
    // A single pixel below full alpha is enough for the cut corners to become clear rather than
    // black.
    holey.at(8, 8).a = 254;
    applyCrtEffect(holey.image, 0, 30, s, nullptr);
    EXPECT_EQ(holey.at(0, 0), (Color{0, 0, 0, 0}));
}

TEST(CrtEffect, VignetteGlowAndFlickerScaleChannels) {
    CrtSettings s{0, 0, 1.0f, 1.0f, 0};
    TestImage img = solid(Color{100, 100, 100, 255}, 4, 4);
    applyCrtEffect(img.image, 0, 30, s, nullptr);
    // Centre (2, 2): no vignette; odd row 1 glows by 1.15 then fades by distance.
    EXPECT_EQ(img.at(2, 2).r, 100);
    EXPECT_EQ(img.at(2, 1).r, 74);  // 115 x (1 - 1 / sqrt 8)

    CrtSettings f{0, 0, 0, 0, 1.0f};
    TestImage flick = solid(Color{100, 100, 100, 255}, 2, 2);
    applyCrtEffect(flick.image, 5, 60, f, nullptr);  // sin(pi / 2) x 0.1: 1.1
    EXPECT_EQ(flick.at(0, 0).r, 110);
    EXPECT_EQ(flick.at(0, 0).a, 255) << "alpha is never scaled";
}

TEST(FrameEffects, CopiesAndAppliesInOrder) {
    const TestImage source = TestImages::solid(4, 4, red);
    AnimationRender::RenderState state;
    AnimationEffectSettings settings;
    settings.frameCount = 30;
    settings.cycleEnabled = true;
    // The effects run on a copy, so the result owns new pixel data and the source frame stays red.
    TestImage out = applyFrameEffects(state, source.image, 15, settings, nullptr);
    ASSERT_NE(out.image.data, nullptr);
    EXPECT_NE(out.image.data, source.image.data);
    // Frame 15 of 30 is the half-turn hue shift, turning red into cyan.
    EXPECT_EQ(out.at(0, 0), cyan);
    EXPECT_EQ(source.at(0, 0), red) << "the frame itself is not changed";

    // Cycle runs before CRT: the scanline halves the cycled colour.
    settings.crtEnabled = true;
    settings.crt = CrtSettings{1.0f, 0, 0, 0, 0};
    out = applyFrameEffects(state, source.image, 15, settings, nullptr);
    // Cyan halved by the scanline on row 0 gives 127.5 per channel, rounded to 128.
    EXPECT_EQ(out.at(0, 0), (Color{0, 128, 128, 255}));

    // An empty input image yields an empty result.
    EXPECT_TRUE(applyFrameEffects(state, Image{}, 0, settings, nullptr).empty());
}

TEST(FrameEffects, AScratchFrameTooSmallIsNotOverrun) {
    const TestImage source = TestImages::pattern(16, 16);
    AnimationEffectSettings settings;
    settings.glitchEnabled = true;
    settings.glitch = glitch(1.0f);
    settings.chromaticEnabled = true;
    settings.crtEnabled = true;

    AnimationRender::RenderState small;
    // Four scratch pixels are far fewer than the frame's 256; output equal to the large reserve
    // shows the small buffer is not written past and does not change the result.
    ASSERT_TRUE(small.reserveScratch(4));
    AnimationRender::RenderState large;
    ASSERT_TRUE(large.reserveScratch(256));
    TestImage a(applyFrameEffects(small, source.image, 2, settings, nullptr));
    TestImage b(applyFrameEffects(large, source.image, 2, settings, nullptr));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.colors(), b.colors());
}

TEST(EffectPaletteMatcher, BuiltOnlyWhenUsedAndKeptWhileColoursMatch) {
    AnimationRender::RenderState state;
    Palette palette;
    palette.colors = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    AnimationEffectSettings settings;
    // With no effect enabled there is no matcher.
    EXPECT_EQ(effectPaletteMatcher(state, &palette, settings), nullptr);
    settings.cycleEnabled = true;
    EXPECT_EQ(effectPaletteMatcher(state, &palette, settings), nullptr) << "hue rotation needs no palette";
    settings.cycle.paletteRotation = true;
    const PaletteMatcher* first = effectPaletteMatcher(state, &palette, settings);
    ASSERT_NE(first, nullptr);
    // A second call with the same palette returns the cached matcher pointer.
    EXPECT_EQ(effectPaletteMatcher(state, &palette, settings), first);
    Palette copy = palette;
    EXPECT_EQ(effectPaletteMatcher(state, &copy, settings), first) << "same colours, same matcher";
    // Changing a single alpha counts as different colours and forces a rebuild, and the new
    // matcher holds the copy's colours.
    copy.colors[1].a = 254;
    const PaletteMatcher* rebuilt = effectPaletteMatcher(state, &copy, settings);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->colors(), copy.colors);
    // A null palette and an empty one both give no matcher.
    EXPECT_EQ(effectPaletteMatcher(state, nullptr, settings), nullptr);
    const Palette empty;
    EXPECT_EQ(effectPaletteMatcher(state, &empty, settings), nullptr);

    settings = AnimationEffectSettings{};
    settings.ditherEnabled = true;
    // Dithering alone also asks for a matcher.
    EXPECT_NE(effectPaletteMatcher(state, &palette, settings), nullptr);
}

}  // namespace
