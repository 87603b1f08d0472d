/*
 * Tests the colour-list operations: sorting into an index order by hue, lightness or saturation,
 * dropping near-duplicates, building a dark-to-light ramp around a base colour, reducing a palette
 * to a target count, and parsing hex colour lines. Lightness checks go through oklabFromSrgb8, and
 * a seeded generator gives repeatable inputs so that reduction can be run over many of them.
 */
#include "palettes/palette_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/color_math.h"
#include "support/stage_fixtures.h"

namespace {

// Fills n opaque colours from a linear congruential sequence, taking three bytes of each 32-bit
// state, so one seed always gives the same colours.
std::vector<Color> seededColors(size_t n, uint32_t seed) {
    std::vector<Color> out(n);
    uint32_t state = seed;
    for (Color& c : out) {
        state = state * 1664525u + 1013904223u;
        c = Color{uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8), 255};
    }
    return out;
}

// Positions of `part` in `whole`, matched left to right; empty when `part`
// is not a subsequence.
std::vector<size_t> subsequencePositions(const std::vector<Color>& part, const std::vector<Color>& whole) {
    std::vector<size_t> at;
    size_t w = 0;
    for (const Color& c : part) {
        while (w < whole.size() && !(whole[w] == c)) ++w;
        if (w == whole.size()) return {};
        // The post-increment stops the next element of part from matching the same position.
        at.push_back(w++);
    }
    return at;
}

}  // namespace

TEST(PaletteOps, SortByHuePutsGreysFirstByLightness) {
    const Color white{255, 255, 255, 255}, black{0, 0, 0, 255}, grey{128, 128, 128, 255};
    const Color red{255, 0, 0, 255}, green{0, 200, 0, 255}, blue{0, 0, 255, 255};
    const Color almostGrey{130, 128, 128, 255};  // saturation below 0.04
    const std::vector<Color> colors = {blue, white, red, almostGrey, green, black, grey};
    // The result is a list of input indices, not reordered colours.
    const std::vector<int32_t> order = sortPaletteColors(colors, PaletteSortMode::Hue);
    // Greys by lightness: black, grey, almostGrey (lighter), white; then red,
    // green, blue by hue.
    EXPECT_EQ(order, (std::vector<int32_t>{5, 6, 3, 1, 2, 4, 0}));
}

TEST(PaletteOps, SortModesAndStability) {
    const Color dim{40, 10, 10, 255}, bright{250, 200, 200, 255}, vivid{255, 0, 0, 255}, pale{200, 180, 180, 255};
    // Lightness order is dim, pale, bright, which is input indices 1, 2, 0.
    EXPECT_EQ(sortPaletteColors({bright, dim, pale}, PaletteSortMode::Lightness), (std::vector<int32_t>{1, 2, 0}));
    // Saturation: pale (low) before dim and vivid (both 1); those two by L.
    EXPECT_EQ(sortPaletteColors({vivid, pale, dim}, PaletteSortMode::Saturation), (std::vector<int32_t>{1, 2, 0}));
    // Equal keys keep the input order.
    const Color same{10, 20, 30, 255};
    const Color sameOtherAlpha{10, 20, 30, 7};
    // The three colours share RGB and differ only in alpha, so every mode ties and the order must
    // stay 0, 1, 2.
    for (int mode : {0, 1, 2})
        EXPECT_EQ(sortPaletteColors({same, sameOtherAlpha, same}, PaletteSortMode(mode)), (std::vector<int32_t>{0, 1, 2})) << mode;
    // A mode value outside the enum leaves the input order as it is.
    EXPECT_EQ(sortPaletteColors({bright, dim}, PaletteSortMode(7)), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(sortPaletteColors({}, PaletteSortMode::Hue).empty());
}

TEST(PaletteOps, RemoveNearDuplicates) {
    const Color a{100, 50, 20, 255};
    const Color aNear{101, 50, 20, 255};
    const Color aClear{100, 50, 20, 128};
    const Color far{0, 0, 255, 255};
    struct Case {
        const char* name;
        std::vector<Color> in;
        float threshold;
        std::vector<Color> out;
    };
    // aNear is one step off a in red. The 0.02 threshold drops it and its later copy, while 0
    // drops only exact matches. A difference in alpha keeps both colours even at threshold 1.
    const std::vector<Case> cases = {
        {"alpha differs: both kept", {a, aClear}, 1.0f, {a, aClear}},
        {"three equal: unchanged", {a, a, a}, 0.0f, {a, a, a}},
        {"threshold 0 drops exact copies only", {a, aNear, a, far}, 0.0f, {a, aNear, far}},
        {"near colour dropped", {a, aNear, far, aNear}, 0.02f, {a, far}},
        {"negative threshold acts as 0", {a, aNear, a, far}, -1.0f, {a, aNear, far}},
        {"empty", {}, 0.1f, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(removeNearDuplicates(c.in, c.threshold), c.out) << c.name;
}

TEST(PaletteOps, ColorRampCountsAndBase) {
    const Color base{200, 60, 40, 200};
    // Counts are clamped to 2..256.
    EXPECT_EQ(makeColorRamp(base, 300, 0.0f).size(), 256u);
    EXPECT_EQ(makeColorRamp(base, 1, 0.0f).size(), 2u);
    EXPECT_EQ(makeColorRamp(base, -5, 0.0f).size(), 2u);
    for (int count : {2, 5, 8, 256}) {
        const std::vector<Color> ramp = makeColorRamp(base, count, 25.0f);
        ASSERT_EQ(ramp.size(), size_t(count));
        int baseAt = 0;
        for (size_t i = 0; i < ramp.size(); ++i) {
            EXPECT_EQ(ramp[i].a, base.a);
            // The base must appear in every ramp at least once.
            if (ramp[i] == base) ++baseAt;
        }
        EXPECT_GE(baseAt, 1) << count;
        // Dark to light.
        for (size_t i = 1; i < ramp.size(); ++i)
            EXPECT_LE(oklabFromSrgb8(ramp[i - 1].r, ramp[i - 1].g, ramp[i - 1].b).L,
                      oklabFromSrgb8(ramp[i].r, ramp[i].g, ramp[i].b).L + 0.01f)
                << count << " at " << i;
    }
}

TEST(PaletteOps, SaturatedRampEndsStayOnTheirLightness) {
    // Clipping an out-of-gamut colour would change its lightness; reducing
    // the chroma keeps it.
    for (Color base : {Color{255, 0, 0, 255}, Color{0, 0, 255, 255}, Color{0, 255, 0, 255}}) {
        const Oklab lab = oklabFromSrgb8(base.r, base.g, base.b);
        const std::vector<Color> ramp = makeColorRamp(base, 9, 40.0f);
        const Oklab first = oklabFromSrgb8(ramp.front().r, ramp.front().g, ramp.front().b);
        const Oklab last = oklabFromSrgb8(ramp.back().r, ramp.back().g, ramp.back().b);
        // For a base with L = 0.6, the first step lands near 0.15 and the last near 0.6 + 0.8 *
        // 0.4 = 0.92.
        EXPECT_NEAR(first.L, 0.25f * lab.L, 0.02f);
        EXPECT_NEAR(last.L, lab.L + 0.8f * (1.0f - lab.L), 0.02f);
    }
    // Black and white bases put the base at the ends.
    EXPECT_EQ(makeColorRamp(Color{0, 0, 0, 255}, 6, 0.0f).front(), (Color{0, 0, 0, 255}));
    EXPECT_EQ(makeColorRamp(Color{255, 255, 255, 255}, 6, 0.0f).back(), (Color{255, 255, 255, 255}));
}

TEST(PaletteOps, ReducePaletteLimits) {
    const std::vector<Color> colors = seededColors(20, 3);
    // Targets below 1 give one colour, targets at or above the size return the input unchanged,
    // and empty input stays empty.
    EXPECT_EQ(reducePalette(colors, 0).size(), 1u);
    EXPECT_EQ(reducePalette(colors, -4).size(), 1u);
    EXPECT_EQ(reducePalette(colors, 20), colors);
    EXPECT_EQ(reducePalette(colors, 99), colors);
    EXPECT_TRUE(reducePalette({}, 3).empty());
}

TEST(PaletteOps, ReducePaletteIsAnOrderedSubset) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const std::vector<Color> colors = seededColors(64, seed);
        for (int target : {1, 2, 7, 16, 63}) {
            const std::vector<Color> reduced = reducePalette(colors, target);
            EXPECT_EQ(reduced.size(), size_t(target));
            // Each reduction must be an ordered subsequence of the input, so colours are chosen
            // from it rather than blended, and they keep the input order.
            EXPECT_EQ(subsequencePositions(reduced, colors).size(), reduced.size())
                << "seed " << seed << " target " << target;
        }
    }
}

TEST(PaletteOps, ReducePaletteMergesTheClosest) {
    const Color black{0, 0, 0, 255}, nearBlack{8, 8, 8, 255}, white{255, 255, 255, 255}, nearWhite{246, 246, 246, 255};
    const Color red{255, 0, 0, 255};
    // The two close pairs merge, and black and white are the expected survivors; red has no near
    // neighbour and stays.
    EXPECT_EQ(reducePalette({black, white, nearBlack, red, nearWhite}, 3), (std::vector<Color>{black, white, red}));

    // A cluster of three greys yields its middle member, which comes after
    // the far red in the input: the result keeps the input order anyway.
    const Color g1{60, 60, 60, 255}, g2{70, 70, 70, 255}, g3{80, 80, 80, 255};
    const Color blue{0, 0, 255, 255};
    EXPECT_EQ(reducePalette({g1, blue, g2, g3}, 2), (std::vector<Color>{blue, g2}));
}

TEST(PaletteOps, ParseHexColorLines) {
    int skipped = 0;
    // Whitespace and CR around a colour are ignored, and blank lines are not counted, so only the
    // text line adds to skipped.
    EXPECT_EQ(parseHexColorLines("\n  #FF8000\t\r\nnot a colour\n", skipped), (std::vector<Color>{{255, 128, 0, 255}}));
    EXPECT_EQ(skipped, 1);
    skipped = 0;
    // Both 0x and # prefixes are accepted. Eight digits are RRGGBBAA here, so the last byte is the
    // alpha.
    const std::vector<Color> several = parseHexColorLines("0x102030\r\n#abc\n\t#11223344", skipped);
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(several.size(), 3u);
    EXPECT_EQ(several[0], (Color{16, 32, 48, 255}));
    EXPECT_EQ(several[2], (Color{17, 34, 51, 68}));
    skipped = 5;
    EXPECT_TRUE(parseHexColorLines("", skipped).empty());
    EXPECT_EQ(skipped, 5);  // counts on from the caller's value
}
