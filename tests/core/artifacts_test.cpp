/*
 * Tests the artifact stage and the lattice noise it draws on. The cases cover fixed noise values,
 * the banding level tables, per-channel noise offsets, the horizontal colour bleed, and the rule
 * that transparent pixels and non-RGBA8 images stay exact. Each test calls applyArtifacts on a
 * small TestImage with its arguments in the order banding, bleed, noise, seed, as the
 * single-effect calls show.
 */
#include "core/artifacts.h"

#include <gtest/gtest.h>

#include <set>

#include "core/lattice_noise.h"
#include "support/test_images.h"

namespace {

// The values are pinned to 1e-6, so any change to how the noise is computed shows up here.
TEST(LatticeNoise, CheckValues) {
    struct Case {
        uint32_t s;
        int i, j;
        float expect;
    };
    const Case cases[] = {
        {41, 0, 0, 0.9106638f},
        {41, 1, 0, 0.2411640f},
        {41, 0, 1, -0.1553753f},
    };
    for (const Case& c : cases) EXPECT_NEAR(latticeNoise(c.s, c.i, c.j), c.expect, 1e-6f) << c.i << "," << c.j;
    // Negative coordinates and large seeds wrap instead of misbehaving.
    const float v = latticeNoise(0xFFFFFFFFu, -7, -100000);
    EXPECT_GT(v, -1.0f);
    EXPECT_LE(v, 1.0f);
}

TEST(Artifacts, BandingLevels) {
    // At full strength every byte snaps to four levels, 0 to 255 in steps of 85. At 0.03 it keeps
    // 32 distinct levels, and 0 and 255 still map to themselves.
    const auto full = bandingTable(1.0f);
    EXPECT_EQ(std::set<int>(full.begin(), full.end()), (std::set<int>{0, 85, 170, 255}));
    const auto light = bandingTable(0.03f);
    EXPECT_EQ(std::set<int>(light.begin(), light.end()).size(), 32u);
    EXPECT_EQ(light[0], 0);
    EXPECT_EQ(light[255], 255);

    TestImage ramp(256, 1);
    // The channels ramp differently (up, down, at half rate) so all three pass through the table.
    // The set of every channel value seen must be exactly the four levels.
    for (int x = 0; x < 256; ++x) ramp.at(x, 0) = Color{uint8_t(x), uint8_t(255 - x), uint8_t(x / 2), 255};
    applyArtifacts(ramp.image, 1.0f, 0.0f, 0.0f, 0);
    std::set<int> seen;
    for (const Color& c : ramp.colors()) seen.insert({c.r, c.g, c.b});
    EXPECT_EQ(seen, (std::set<int>{0, 85, 170, 255}));
}

TEST(Artifacts, NoiseOffsetsAndSeeds) {
    TestImage grey(4, 4, Color{100, 100, 100, 255});
    applyArtifacts(grey.image, 0.0f, 0.0f, 1.0f, 0);
    // latticeNoise(41, 0, 0) * 18 = 16.39: red +16, green +13.1, blue +18.03.
    EXPECT_EQ(grey.at(0, 0), (Color{116, 113, 118, 255}));

    auto noisy = [](int32_t seed) {
        TestImage img = TestImages::pattern(24, 16, true);
        applyArtifacts(img.image, 0.4f, 0.6f, 0.8f, seed);
        return img.colors();
    };
    // The same seed gives identical output and a different seed gives different output, so the
    // effect depends only on seed and pixel contents.
    EXPECT_EQ(noisy(5), noisy(5));
    EXPECT_NE(noisy(5), noisy(6));
    // Seeds at the end of the range wrap rather than overflow.
    EXPECT_EQ(noisy(INT32_MAX), noisy(INT32_MAX));
}

TEST(Artifacts, BleedCases) {
    struct Case {
        const char* name;
        int w, h;
        std::vector<Color> in;
        float banding;
        std::vector<Color> expect;
    };
    const Case cases[] = {
        // One pixel wide: its neighbours are itself as it was before banding.
        {"single pixel after banding", 1, 1, {Color{100, 100, 100, 255}}, 1.0f, {Color{96, 91, 96, 255}}},
        // Column 0 does not see the last column: red stays, blue comes from the right.
        {"no wrap at the edges", 2, 1, {Color{0, 0, 0, 255}, Color{255, 255, 255, 255}}, 0.0f,
         {Color{0, 0, 191, 255}, Color{64, 255, 255, 255}}},
        // A transparent neighbour gives nothing and is not changed itself.
        {"transparent neighbour", 3, 1, {Color{100, 100, 100, 255}, Color{255, 0, 255, 0}, Color{10, 20, 30, 255}},
         0.0f, {Color{100, 100, 100, 255}, Color{255, 0, 255, 0}, Color{10, 20, 30, 255}}},
    };
    for (const Case& c : cases) {
        TestImage img(c.w, c.h, c.in);
        // Bleed is at full strength with noise off, so the expected colours are exact. Banding is
        // on only in the first case.
        applyArtifacts(img.image, c.banding, 1.0f, 0.0f, 0);
        EXPECT_EQ(img.colors(), c.expect) << c.name;
    }
}

TEST(Artifacts, TransparentPixelsAndRefusedImagesStayExact) {
    TestImage img = TestImages::pattern(20, 12, true);
    const TestImage before = img.clone();
    // All three effects run at full strength. Alpha must be unchanged everywhere and fully
    // transparent pixels unchanged in every channel. At least one visible pixel must change, so
    // the test cannot pass by doing nothing.
    applyArtifacts(img.image, 1.0f, 1.0f, 1.0f, 3);
    bool changedVisible = false;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            if (before.at(x, y).a == 0) { EXPECT_EQ(img.at(x, y), before.at(x, y)); }
            EXPECT_EQ(img.at(x, y).a, before.at(x, y).a);
            changedVisible |= before.at(x, y).a != 0 && !(img.at(x, y) == before.at(x, y));
        }
    EXPECT_TRUE(changedVisible);

    TestImage untouched = TestImages::pattern(8, 8);
    const auto original = untouched.colors();
    // All strengths at zero is a no-op, even with a nonzero seed.
    applyArtifacts(untouched.image, 0.0f, 0.0f, 0.0f, 1);
    EXPECT_EQ(untouched.colors(), original);
    // Relabelling the buffer as Rgb8 must make applyArtifacts leave it alone. Switching back to
    // Rgba8 lets the bytes be compared with the original.
    untouched.image.format = PixelFormat::Rgb8;
    applyArtifacts(untouched.image, 1.0f, 1.0f, 1.0f, 1);
    untouched.image.format = PixelFormat::Rgba8;
    EXPECT_EQ(untouched.colors(), original);
}

}  // namespace
