/*
 * Tests replaceColors, which recolours RGBA pixels by a list of rules, each with a source colour,
 * a target colour and a tolerance. It also tests snapReplaceTargetsToPalette, which moves rule
 * targets onto palette colours before replacement. Distance weighs squared byte differences by 2
 * for red, 4 for green and 3 for blue, and tolerance is a fraction of the black-to-white distance.
 * Soft mode moves a pixel towards the target by how close it is, hard mode replaces it outright,
 * and the first rule that reaches a pixel decides it.
 */
#include "core/color_replace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/test_images.h"
#include "support/stage_fixtures.h"

namespace {

ColorReplaceRule rule(Vec3 from, Vec3 to, float tolerance) { return ColorReplaceRule{from, to, tolerance}; }

// Converts byte channels to the 0..1 floats that rules use, so a rule can name an exact byte
// colour.
Vec3 bytes(int r, int g, int b) { return Vec3{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f}; }

// Runs replaceColors on a one-pixel image and returns that pixel, so each case sees one rule
// decision in isolation.
Color replacedOne(Color pixel, const std::vector<ColorReplaceRule>& rules, bool hard) {
    TestImage image(1, 1, std::vector<Color>{pixel});
    replaceColors(image.image, rules.data(), int(rules.size()), hard);
    return image.at(0, 0);
}

TEST(ColorReplace, SingleRuleCases) {
    // (0.2, 0.4, 0.6) is (51, 102, 153) as bytes; (1, 0.5, 0) is (255, 128, 0).
    const Vec3 from{0.2f, 0.4f, 0.6f};
    const Vec3 to{1.0f, 0.5f, 0.0f};
    // From black, weighted distance 100 is a green step of 50 (4 x 50^2 = 100^2).
    const float reach200 = 200.0f / 765.0f;
    const Vec3 black{0, 0, 0};
    const Vec3 target = bytes(200, 250, 100);
    struct Case {
        const char* name;
        ColorReplaceRule rule;
        Color pixel;
        bool hard;
        Color expected;
    };
    // The expected values fit a blend factor of 1 - distance / reach. Green 50 from black is
    // distance 100 of 200, so the pixel moves half-way to (100, 150, 50). Green 101 is distance
    // 202 and out of reach. Tolerance 0 still replaces an exact match fully in soft mode, and a
    // negative or NaN tolerance reaches nothing.
    const Case cases[] = {
        {"tolerance 0 takes the exact source fully", rule(from, to, 0.0f), {51, 102, 153, 255}, false,
         {255, 128, 0, 255}},
        {"tolerance 0 leaves a colour one step off", rule(from, to, 0.0f), {52, 102, 153, 255}, false,
         {52, 102, 153, 255}},
        {"the exact source becomes the target when soft", rule(from, to, 0.1f), {51, 102, 153, 255}, false,
         {255, 128, 0, 255}},
        {"half the tolerance moves half-way", rule(black, target, reach200), {0, 50, 0, 255}, false,
         {100, 150, 50, 255}},
        {"hard replaces fully within the tolerance", rule(black, target, reach200), {0, 50, 0, 255}, true,
         {200, 250, 100, 255}},
        {"just beyond the tolerance", rule(black, target, reach200), {0, 101, 0, 255}, true, {0, 101, 0, 255}},
        // Black to white is the largest distance, 765: tolerance 1 reaches it.
        {"tolerance 1 reaches white from black, soft moves it by nothing", rule(black, target, 1.0f),
         {255, 255, 255, 255}, false, {255, 255, 255, 255}},
        {"tolerance 1 reaches white from black, hard", rule(black, target, 1.0f), {255, 255, 255, 255}, true,
         {200, 250, 100, 255}},
        {"alpha 0 is never changed", rule(from, to, 0.1f), {51, 102, 153, 0}, true, {51, 102, 153, 0}},
        {"half transparency changes and keeps its alpha", rule(black, target, reach200), {0, 50, 0, 77}, false,
         {100, 150, 50, 77}},
        {"a negative tolerance disables the rule", rule(from, to, -0.5f), {51, 102, 153, 255}, true,
         {51, 102, 153, 255}},
        {"a NaN tolerance reaches nothing", rule(from, to, std::nanf("")), {51, 102, 153, 255}, true,
         {51, 102, 153, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(replacedOne(c.pixel, {c.rule}, c.hard), c.expected) << c.name;
}

TEST(ColorReplace, GreenWeighsMoreThanBlueMoreThanRed) {
    // A step of 10 from grey weighs 200 in red, 300 in blue, 400 in green.
    const Vec3 grey = bytes(100, 100, 100);
    const Vec3 white{1, 1, 1};
    struct Case {
        float reachSquared;
        bool red, blue, green;
    };
    // Each squared reach sits between two channel weights: 150 reaches no step, 250 only red
    // (200), 350 red and blue (300), and 450 all three. The target is white, so a replaced pixel
    // shows up as a channel that was 100 turning 255.
    for (const Case& c : {Case{150, false, false, false}, Case{250, true, false, false}, Case{350, true, true, false},
                          Case{450, true, true, true}}) {
        const std::vector<ColorReplaceRule> rules{rule(grey, white, std::sqrt(c.reachSquared) / 765.0f)};
        EXPECT_EQ(replacedOne({110, 100, 100, 255}, rules, true).g == 255, c.red) << c.reachSquared;
        EXPECT_EQ(replacedOne({100, 100, 110, 255}, rules, true).g == 255, c.blue) << c.reachSquared;
        EXPECT_EQ(replacedOne({100, 110, 100, 255}, rules, true).r == 255, c.green) << c.reachSquared;
    }
}

TEST(ColorReplace, FirstMatchingRuleWins) {
    const Vec3 black{0, 0, 0};
    const Vec3 nearGrey = bytes(10, 10, 10);
    const Vec3 red{1, 0, 0};
    const Vec3 green{0, 1, 0};
    const Color pixel{10, 10, 10, 255};
    struct Case {
        const char* name;
        std::vector<ColorReplaceRule> rules;
        Color expected;
    };
    // Pixel (10, 10, 10) is distance 30 from black, well inside the first rule's reach of 0.5 x
    // 765 = 382.5. The first rule therefore beats the exact second one. Once the first rule is
    // disabled or has tolerance 0, the second rule takes the pixel.
    const Case cases[] = {
        {"earlier rule wins though the later source is exact", {rule(black, red, 0.5f), rule(nearGrey, green, 0.1f)},
         {255, 0, 0, 255}},
        {"a disabled rule passes the pixel on", {rule(black, red, -1.0f), rule(nearGrey, green, 0.1f)},
         {0, 255, 0, 255}},
        {"a rule that does not reach passes the pixel on", {rule(black, red, 0.0f), rule(nearGrey, green, 0.1f)},
         {0, 255, 0, 255}},
        {"every rule disabled", {rule(black, red, -1.0f), rule(nearGrey, green, -0.1f)}, pixel},
    };
    for (const Case& c : cases) EXPECT_EQ(replacedOne(pixel, c.rules, true), c.expected) << c.name;
}

TEST(ColorReplace, LeavesUnsuitableInputAlone) {
    const std::vector<ColorReplaceRule> rules{rule(Vec3{0, 0, 0}, Vec3{1, 1, 1}, 1.0f)};
    const std::vector<Color> original{{20, 30, 40, 255}, {220, 230, 240, 255}};

    // A null rule pointer and a rule count of 0 each leave the image as it is.
    TestImage noRules(2, 1, original);
    replaceColors(noRules.image, nullptr, 1, true);
    replaceColors(noRules.image, rules.data(), 0, true);
    EXPECT_EQ(noRules.colors(), original);

    TestImage notRgba(2, 1, original);
    // Only Rgba8 is recoloured. The format is set back before reading so that colors() reads the
    // untouched bytes as RGBA.
    notRgba.image.format = PixelFormat::Rgb8;
    replaceColors(notRgba.image, rules.data(), 1, true);
    notRgba.image.format = PixelFormat::Rgba8;
    EXPECT_EQ(notRgba.colors(), original);

    TestImage badSize(2, 1, original);
    // A height of 16385 is refused and the pixels are left alone. The height is restored before
    // reading so colors() covers only the real buffer.
    badSize.image.height = 16385;
    replaceColors(badSize.image, rules.data(), 1, true);
    badSize.image.height = 1;
    EXPECT_EQ(badSize.colors(), original);

    Image noData{nullptr, 4, 4, 1, PixelFormat::Rgba8};
    // With null pixel data this call only has to return; nothing is checked afterwards.
    replaceColors(noData, rules.data(), 1, true);
}

TEST(ColorReplace, PaletteTargetsComeBackAsExactPaletteBytes) {
    // Every byte value survives the trip through floats: the replaced pixel is
    // the palette colour itself.
    for (int v = 0; v < 256; ++v) {
        // All 256 values pass through the float target and back. The single-colour palette forces
        // the snap onto that colour whatever target the rule named.
        const Color paletteColor{uint8_t(v), uint8_t(255 - v), uint8_t(v / 3), 255};
        const PaletteMatcher palette(std::vector<Color>{paletteColor}, ColorMatch::Rgb, 0);
        std::vector<ColorReplaceRule> rules{rule(Vec3{0, 0, 0}, Vec3{0.3f, 0.7f, 0.1f}, 0.0f)};
        snapReplaceTargetsToPalette(rules.data(), 1, palette);
        EXPECT_EQ(replacedOne({0, 0, 0, 255}, rules, true), paletteColor) << v;
    }
}

TEST(ColorReplace, PaletteCallKeepsTheImageInThePalette) {
    const std::vector<Color> colors{{0, 0, 0, 255}, {255, 255, 255, 255}, {200, 30, 30, 255}, {40, 160, 60, 255}};
    const PaletteMatcher palette(colors, ColorMatch::Oklab, 0);
    std::vector<ColorReplaceRule> rules{rule(bytes(200, 30, 30), Vec3{0.1f, 0.7f, 0.2f}, 0.05f),
                                        rule(bytes(0, 0, 0), Vec3{0.95f, 0.9f, 0.92f}, 0.0f)};
    const Vec3 fromBefore = rules[0].from;
    snapReplaceTargetsToPalette(rules.data(), int(rules.size()), palette);
    // Snapping changes only targets; the rule's source colour stays as given.
    EXPECT_EQ(rules[0].from.x, fromBefore.x);

    TestImage image(4, 1, colors);
    replaceColors(image.image, rules.data(), int(rules.size()), true);
    // Black matches rule two exactly, and its near-white target snaps to white. Red matches rule
    // one, and its greenish target snaps to (40, 160, 60). White and green are out of both rules'
    // reach and stay.
    const std::vector<Color> expected{{255, 255, 255, 255}, {255, 255, 255, 255}, {40, 160, 60, 255},
                                      {40, 160, 60, 255}};
    EXPECT_EQ(image.colors(), expected);

    // Nothing to snap to: the targets stay.
    const PaletteMatcher empty(std::vector<Color>{}, ColorMatch::Rgb, 0);
    std::vector<ColorReplaceRule> untouched{rule(Vec3{0, 0, 0}, Vec3{0.3f, 0.7f, 0.1f}, 0.0f)};
    snapReplaceTargetsToPalette(untouched.data(), 1, empty);
    EXPECT_EQ(untouched[0].to.y, 0.7f);
}

TEST(ColorReplace, SameOutputOnOneAndEightThreads) {
    const std::vector<ColorReplaceRule> rules{rule(Vec3{0.8f, 0.2f, 0.3f}, Vec3{0.1f, 0.1f, 0.9f}, 0.4f),
                                              rule(Vec3{0.1f, 0.9f, 0.5f}, Vec3{1.0f, 1.0f, 0.0f}, 0.3f),
                                              rule(Vec3{0.5f, 0.5f, 0.5f}, Vec3{0.0f, 0.0f, 0.0f}, 0.0f)};
    // Above the size from which rows are split over threads.
    const TestImage before = TestImages::noise(1024, 1030, 5, false, 7);
    // The rules overlap and one has tolerance 0, in soft and hard mode alike. Eight threads and a
    // repeated single-threaded run must match the first run exactly.
    for (bool hard : {false, true}) {
        auto run = [&](int threads) {
            return colorsAfterStage(before, threads,
                                    [&](Image& image) { replaceColors(image, rules.data(), int(rules.size()), hard); });
        };
        const std::vector<Color> single = run(1);
        EXPECT_EQ(single, run(8)) << hard;
        EXPECT_EQ(single, run(1)) << hard;
        EXPECT_NE(single, before.colors()) << hard;
        // Every pixel that was fully transparent, or whose alpha changed, must equal its original.
        // Together these mean alpha 0 stays untouched and no pixel's alpha is altered.
        for (size_t i = 0; i < single.size(); ++i) {
            if (before.pixels()[i].a == 0 || single[i].a != before.pixels()[i].a) {
                ASSERT_EQ(single[i], before.pixels()[i]) << i;
            }
        }
    }
}

}  // namespace
