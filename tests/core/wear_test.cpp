/*
 * Checks applyWear, which combines seeded grime that only darkens colour with edge wear that
 * lightens pixels next to transparency. The tests cover hand-worked edge pixels, bounds on grime
 * darkening, grime block sizes that follow the scale, determinism for a given seed, and
 * transparent pixels being left alone.
 */
#include "core/wear.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_images.h"

namespace {

const Color transparent{0, 0, 0, 0};

TEST(Wear, EdgeWearCases) {
    const Color g{100, 100, 100, 255};
    struct Case {
        const char* name;
        int w, h;
        std::vector<Color> in;
        int px, py;
        Color expect;
    };
    // Edge wear only (grime 0, edge 1). t grows with the share of the four neighbours that are
    // transparent, and off-image neighbours count as the pixel itself. For one transparent
    // neighbour: 100 + 124 × 0.1125 ≈ 114, 100 + 114 × 0.1125 ≈ 113, 100 + 86 × 0.1125 ≈ 110.
    const Case cases[] = {
        {"flat opaque area", 3, 3, std::vector<Color>(9, g), 1, 1, g},
        // t = 0.25 * 0.45 = 0.1125 towards (224, 214, 186).
        {"one transparent neighbour", 3, 1, {g, g, transparent}, 1, 0, Color{114, 113, 110, 255}},
        // t = 0.45.
        {"lone pixel", 3, 3, {transparent, transparent, transparent, transparent, g, transparent, transparent, transparent, transparent}, 1, 1,
         Color{156, 151, 139, 255}},
        // Column 0 sees itself on the left, not column 1 again: t = 200 / 4 / 2400 * 0.45.
        {"no wrap at the edges", 2, 1, {g, Color{110, 100, 100, 255}}, 0, 0, Color{101, 101, 101, 255}},
    };
    for (const Case& c : cases) {
        TestImage img(c.w, c.h, c.in);
        applyWear(img.image, 0.0f, 1.0f, 0, 1.0f);
        EXPECT_EQ(img.at(c.px, c.py), c.expect) << c.name;
        // Whatever the wear does, pixels with alpha 0 must keep all four channels.
        for (int k = 0; k < c.w * c.h; ++k) {
            if (c.in[size_t(k)].a == 0) { EXPECT_EQ(img.pixels()[k], c.in[size_t(k)]) << c.name; }
        }
    }
}

TEST(Wear, GrimeOnlyDarkensWithinItsBound) {
    TestImage img(64, 64, Color{200, 150, 100, 255});
    // Red may darken by at most 0.262 and blue by 0.85 of that; for red, int(200 × 0.738) - 1 =
    // 146 is the floor. The -1 allows for rounding.
    applyWear(img.image, 1.0f, 0.0f, 9, 1.0f);
    bool darkened = false;
    for (const Color& c : img.colors()) {
        EXPECT_LE(c.r, 200);
        EXPECT_GE(c.r, int(200 * (1 - 0.262)) - 1);
        EXPECT_LE(c.b, 100);
        EXPECT_GE(c.b, int(100 * (1 - 0.85 * 0.262)) - 1);
        EXPECT_EQ(c.a, 255);
        darkened |= c.r < 200;
    }
    EXPECT_TRUE(darkened);
}

TEST(Wear, GrimePatternSizesFollowScale) {
    // Scale 8: blotches of 24 pixels and streaks of 64, from the image origin.
    TestImage big(96, 30, Color{180, 180, 180, 255});
    // At scale 8, columns 1 to 23 of the first 24 rows match column 0, and column 24 differs
    // somewhere, so grime blocks are 24 pixels wide and aligned to the origin.
    applyWear(big.image, 1.0f, 0.0f, 4, 8.0f);
    for (int y = 0; y < 24; ++y)
        for (int x = 1; x < 24; ++x) EXPECT_EQ(big.at(x, y).r, big.at(0, y).r) << x << "," << y;
    int blockChanges = 0;
    for (int y = 0; y < 24; ++y) blockChanges += big.at(24, y).r != big.at(23, y).r;
    EXPECT_GT(blockChanges, 0);

    // Scale 0.25: one-pixel blotches, so neighbours usually differ.
    TestImage fine(32, 8, Color{180, 180, 180, 255});
    applyWear(fine.image, 1.0f, 0.0f, 4, 0.25f);
    int neighbourChanges = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 1; x < 32; ++x) neighbourChanges += fine.at(x, y).r != fine.at(x - 1, y).r;
    // There are 31 × 8 = 248 neighbour pairs, and more than half of them must differ at scale
    // 0.25.
    EXPECT_GT(neighbourChanges, 31 * 8 / 2);
}

TEST(Wear, DeterministicPerSeedAndLeavesTransparentPixels) {
    auto worn = [](int32_t seed) {
        TestImage img = TestImages::pattern(30, 20, true);
        applyWear(img.image, 0.7f, 0.8f, seed, 1.5f);
        return img;
    };
    // The same seed repeats exactly and a different seed changes the result; INT32_MAX must be
    // just as repeatable.
    EXPECT_EQ(worn(11).colors(), worn(11).colors());
    EXPECT_NE(worn(11).colors(), worn(12).colors());
    EXPECT_EQ(worn(INT32_MAX).colors(), worn(INT32_MAX).colors());

    const TestImage before = TestImages::pattern(30, 20, true);
    const TestImage after = worn(11);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            if (before.at(x, y).a == 0) { EXPECT_EQ(after.at(x, y), before.at(x, y)); }
            EXPECT_EQ(after.at(x, y).a, before.at(x, y).a);
        }

    TestImage untouched = TestImages::pattern(8, 8);
    const auto original = untouched.colors();
    applyWear(untouched.image, 0.0f, 0.0f, 1, 1.0f);
    EXPECT_EQ(untouched.colors(), original);
    // Zero amounts change nothing, while full amounts with a NaN scale must still change pixels.
    applyWear(untouched.image, 1.0f, 1.0f, 1, std::nanf(""));  // an unusable scale still works
    EXPECT_NE(untouched.colors(), original);
}

}  // namespace
