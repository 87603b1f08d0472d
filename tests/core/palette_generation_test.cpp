/*
 * Checks the two palette generators side by side through one table of callables that take a span
 * of images and a requested colour count, so most tests loop over both and print the table label
 * on failure. Shared helpers wrap one test image into a one-element span and check what every
 * palette must satisfy: full alpha, no repeated RGB, sorted by
 * PaletteGeneration::paletteOrderLess, and no longer than the request. Other tests pin exact
 * results on hand-built images, clamping of the count, cluster finding, determinism across thread
 * counts and repeated calls, agreement of the k-means shortcuts with exhaustive evaluation, and
 * how closely palettes fit a photo-like image.
 */
#include "core/palette_generation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/color_math.h"
#include "platform/process_state.h"
#include "support/test_images.h"
#include "support/stage_fixtures.h"

namespace {

using Generator = std::function<std::vector<Color>(std::span<const Image>, int)>;

// Pairs a label, used only in failure messages, with a generator call so one loop body can test
// both generators.
struct NamedGenerator {
    const char* name;
    Generator run;
};

const NamedGenerator generators[] = {
    {"median cut", [](std::span<const Image> images, int n) { return generatePaletteFromImage(images, n); }},
    {"k-means", [](std::span<const Image> images, int n) { return generatePaletteFromImages(images, n); }},
};

// Builds a one-element array that converts to the span the generators take; the array lives until
// the call returns, which is as long as the span is used.
std::vector<Color> paletteOf(const NamedGenerator& g, const TestImage& image, int n) {
    const Image list[] = {image.image};
    return g.run(list, n);
}

// Packs RGB into 24 bits and drops alpha, so the repeat check treats colours that differ only in
// alpha as the same; (1, 2, 3) gives 0x010203.
uint32_t rgbKey(Color c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// Every generated palette: opaque, no repeats, in palette order, within N.
void expectWellFormed(const std::vector<Color>& colors, size_t n, const std::string& what) {
    EXPECT_LE(colors.size(), n) << what;
    std::set<uint32_t> seen;
    for (size_t i = 0; i < colors.size(); ++i) {
        EXPECT_EQ(colors[i].a, 255) << what;
        // insert(...).second is false when the key was already in the set, which flags the repeat.
        EXPECT_TRUE(seen.insert(rgbKey(colors[i])).second) << what << ": repeated colour";
        if (i > 0) {
            // Checking only neighbours is enough: if no colour sorts before the one preceding it,
            // the whole list is non-decreasing in palette order.
            EXPECT_FALSE(PaletteGeneration::paletteOrderLess(colors[i], colors[i - 1])) << what;
        }
    }
}

// Sixteen distinct colours repeated over a 16 x 8 image, with translucent
// pixels of other colours that must not count.
TestImage sixteenColours() {
    TestImage image(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // (x + y) % 16 shifts the colour index by one per row, so every row holds all sixteen
            // colours and the translucent pixels in row 7 remove none of them.
            const int i = (x + y) % 16;
            // i = 1 gives (16, 242, 71) and i = 15 gives (240, 60, 41); red alone already differs
            // for each i, so the sixteen colours are distinct.
            Color c{uint8_t(i * 16), uint8_t(255 - i * 13), uint8_t((i * 71) & 255), 255};
            // Alpha 127 must not count, as NothingOpaqueEnoughGivesNothing also requires, so these
            // pixels must not add a seventeenth colour.
            if (y == 7 && x % 2 == 0) c = Color{1, 2, 3, 127};
            image.at(x, y) = c;
        }
    return image;
}

TEST(PaletteGeneration, FewColoursComeBackExactlyInLumaOrder) {
    const TestImage image = sixteenColours();
    std::vector<Color> expected;
    // Rebuilds the sixteen opaque colours with the same formula as sixteenColours, then sorts
    // them, because the generators return palette order rather than image order.
    for (int i = 0; i < 16; ++i) expected.push_back(Color{uint8_t(i * 16), uint8_t(255 - i * 13), uint8_t((i * 71) & 255), 255});
    PaletteGeneration::sortPaletteOrder(expected);
    for (const NamedGenerator& g : generators) {
        // Asking for exactly the distinct count, or far more, must return the image's own colours,
        // not cluster averages.
        EXPECT_EQ(paletteOf(g, image, 16), expected) << g.name;
        EXPECT_EQ(paletteOf(g, image, 200), expected) << g.name;
        // One colour too many for N: the clustering path, no longer the
        // exact colour list.
        const std::vector<Color> fifteen = paletteOf(g, image, 15);
        expectWellFormed(fifteen, 15, g.name);
        EXPECT_NE(fifteen, expected) << g.name;
    }
}

TEST(PaletteGeneration, NothingOpaqueEnoughGivesNothing) {
    TestImage translucent(8, 8, Color{200, 10, 10, 127});
    // A default Image and an empty span both give the generators no pixels at all, and the palette
    // must then be empty.
    const Image none[] = {Image{}};
    for (const NamedGenerator& g : generators) {
        EXPECT_TRUE(paletteOf(g, translucent, 16).empty()) << g.name;
        EXPECT_TRUE(g.run(none, 16).empty()) << g.name;
        EXPECT_TRUE(g.run({}, 16).empty()) << g.name;
    }
}

TEST(PaletteGeneration, PaletteOrder) {
    // By 0.2126 R + 0.7152 G + 0.0722 B the lumas are 0, 0.7152, 0.722 and 255, which gives the
    // expected order; (0, 1, 0) comes before (0, 0, 10) despite the larger channel value.
    std::vector<Color> colors{{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 10, 255}, {0, 1, 0, 255}};
    PaletteGeneration::sortPaletteOrder(colors);
    EXPECT_EQ(colors, (std::vector<Color>{{0, 0, 0, 255}, {0, 1, 0, 255}, {0, 0, 10, 255}, {255, 255, 255, 255}}));
    // Two colours of equal float luma: the one with less red comes first.
    const Color lessRed{0, 10, 0, 255}, moreRed{17, 0, 49, 255};
    // 17 red and 49 blue give 3.6142 + 3.5378 = 7.152, the same as 10 green; the ASSERT makes sure
    // the float sums are bit-equal, so only the tie-break decides.
    ASSERT_EQ(0.2126f * 0.0f + 0.7152f * 10.0f + 0.0722f * 0.0f, 0.2126f * 17.0f + 0.7152f * 0.0f + 0.0722f * 49.0f);
    EXPECT_TRUE(PaletteGeneration::paletteOrderLess(lessRed, moreRed));
    EXPECT_FALSE(PaletteGeneration::paletteOrderLess(moreRed, lessRed));
}

// Two opaque colours worked through by hand: black x2 and (10, 0, 0) x1 fall
// into the lower box of the first red split with (250, 250, 250) above; the
// OKLab refinement then moves (10, 0, 0) to black's centre.
TEST(PaletteGeneration, MedianCutSplitsAtTheWeightedMedianAndRefines) {
    TestImage image(4, 1);
    image.at(0, 0) = {0, 0, 0, 255};
    image.at(1, 0) = {0, 0, 0, 255};
    image.at(2, 0) = {10, 0, 0, 255};
    image.at(3, 0) = {250, 250, 250, 255};
    const Image list[] = {image.image};
    // The red of 3 lies between black and 10, pulled toward the two black pixels; (250, 250, 250)
    // comes back unchanged.
    EXPECT_EQ(generatePaletteFromImage(list, 2), (std::vector<Color>{{3, 0, 0, 255}, {250, 250, 250, 255}}));
}

TEST(PaletteGeneration, CountIsClampedTo1Through4096) {
    TestImage halves(2, 1);
    halves.at(0, 0) = {0, 0, 0, 255};
    halves.at(1, 0) = {255, 255, 255, 255};
    const Image list[] = {halves.image};
    // One box over both halves: their mean.
    EXPECT_EQ(generatePaletteFromImage(list, 0), (std::vector<Color>{{128, 128, 128, 255}}));
    EXPECT_EQ(generatePaletteFromImage(list, -5), (std::vector<Color>{{128, 128, 128, 255}}));
    // k-means: the OKLab mean of black and white, L = 0.5.
    const std::vector<Color> one = generatePaletteFromImages(list, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].r, 99, 1);
    EXPECT_EQ(one[0].r, one[0].g);
    EXPECT_EQ(one[0].g, one[0].b);

    // 4096 + 1000 distinct colours: more than 4096 is never returned.
    const TestImage noise = TestImages::noise(128, 40, 3);
    for (const NamedGenerator& g : generators) {
        const std::vector<Color> big = paletteOf(g, noise, 100000);
        expectWellFormed(big, 4096, g.name);
        EXPECT_GT(big.size(), 2000u) << g.name;
    }
}

// Four tight clusters: asking for four colours must find each cluster.
TEST(PaletteGeneration, FindsClearClusters) {
    // Each centre fills one 32 x 32 quadrant: (x / 32) + 2 * (y / 32) gives 0 for x < 32, y < 32,
    // 1 for x >= 32, y < 32, 2 and 3 for the lower half.
    const Color centres[] = {{20, 30, 200, 255}, {220, 40, 40, 255}, {40, 200, 60, 255}, {240, 230, 210, 255}};
    TestImage image(64, 64);
    uint32_t state = 99;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // A fixed-seed linear congruential step makes the image identical on every run.
            state = state * 1664525u + 1013904223u;
            const Color c = centres[(x / 32) + 2 * (y / 32)];
            // Takes three bits at a different offset per channel, so each channel moves by -3 to
            // +4; the lambda reads state by reference and so sees this pixel's update.
            auto jitter = [&](uint8_t v, int s) { return uint8_t(std::clamp(int(v) + int((state >> s) & 7) - 3, 0, 255)); };
            image.at(x, y) = Color{jitter(c.r, 8), jitter(c.g, 12), jitter(c.b, 16), 255};
        }
    for (const NamedGenerator& g : generators) {
        const std::vector<Color> palette = paletteOf(g, image, 4);
        ASSERT_EQ(palette.size(), 4u) << g.name;
        for (const Color& centre : centres) {
            int best = 1 << 30;
            for (const Color& p : palette)
                best = std::min(best, std::abs(p.r - centre.r) + std::abs(p.g - centre.g) + std::abs(p.b - centre.b));
            // Offsets average +0.5 per channel and never exceed 4, so a palette entry near the
            // cluster mean stays well within 6 in summed absolute difference.
            EXPECT_LE(best, 6) << g.name;
        }
    }
}

TEST(PaletteGeneration, DeterministicAcrossCallsAndThreadCounts) {
    const TestImage big = TestImages::photoLike(1100, 1000, 17);  // above the row-parallel threshold
    const TestImage small = TestImages::pattern(40, 30, true);
    // Two images of different sizes in one list make the generators combine inputs, not just read
    // one image.
    const Image list[] = {big.image, small.image};
    for (const NamedGenerator& g : generators)
        for (int n : {16, 32, 256}) {
            std::vector<Color> single;
            {
                ThreadCountScope one(1);
                single = g.run(list, n);
            }
            ThreadCountScope eight(8);
            const std::vector<Color> parallel = g.run(list, n);
            EXPECT_EQ(parallel, single) << g.name << " " << n;
            // A third call under the same settings checks that nothing carried over from the
            // earlier call changes the result.
            EXPECT_EQ(g.run(list, n), parallel) << g.name << " " << n;
            expectWellFormed(parallel, size_t(n), g.name);
        }
}

// The k-means shortcuts only skip work: the palette must be the one that
// evaluating every distance gives.
TEST(PaletteGeneration, KmeansShortcutsChangeNothing) {
    const TestImage photo = TestImages::photoLike(300, 200, 8);
    const TestImage noise = TestImages::noise(64, 64, 4);
    const TestImage blocks = TestImages::pattern(24, 24);
    // Widths 300, 64 and 24 differ, so printing the width in a failure identifies the image.
    for (const Image* image : {&photo.image, &noise.image, &blocks.image})
        for (int n : {2, 7, 32, 300}) {
            const Image list[] = {*image};
            std::vector<Color> full;
            {
                // Shortcuts are off only inside the braces, so the next call runs with the default
                // setting.
                ProcessState::Scoped exact(&ProcessState::TestHooks::kmeansShortcuts, false);
                full = generatePaletteFromImages(list, n);
            }
            EXPECT_EQ(generatePaletteFromImages(list, n), full) << image->width << " " << n;
        }
}

TEST(PaletteGeneration, OtherLayoutsAreReadConverted) {
    // An RGB8 image of three colours: every pixel counts as opaque.
    std::vector<uint8_t> rgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255};
    Image image{rgb.data(), 2, 2, 1, PixelFormat::Rgb8};
    const Image list[] = {image};
    std::vector<Color> expected{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    PaletteGeneration::sortPaletteOrder(expected);
    for (const NamedGenerator& g : generators) EXPECT_EQ(g.run(list, 8), expected) << g.name;
}

// Mean OKLab error of an image mapped to its generated palette: a sanity
// bound that catches a clustering gone wrong (centres stuck or collapsed).
TEST(PaletteGeneration, PalettesFitTheImage) {
    const TestImage photo = TestImages::photoLike(256, 256, 5);
    const Image list[] = {photo.image};
    for (const NamedGenerator& g : generators) {
        // Starts far above any real error so the first count always passes the decreasing check.
        double previous = 1e9;
        for (int n : {4, 16, 64}) {
            const std::vector<Color> palette = g.run(list, n);
            std::vector<Oklab> lab;
            for (const Color& c : palette) lab.push_back(oklabFromSrgb8(c.r, c.g, c.b));
            double sum = 0.0;
            int counted = 0;
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x) {
                    const Color c = photo.at(x, y);
                    // Pixels with alpha below 128 are left out of the mean, matching the
                    // translucent pixels the palette need not fit.
                    if (c.a < 128) continue;
                    const Oklab p = oklabFromSrgb8(c.r, c.g, c.b);
                    float best = 1e30f;
                    for (const Oklab& q : lab)
                        best = std::min(best, (p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
                    sum += std::sqrt(best);
                    ++counted;
                }
            const double mean = sum / counted;
            // More colours must fit strictly better at each step from 4 to 16 to 64.
            EXPECT_LT(mean, previous) << g.name << " " << n;
            previous = mean;
        }
        // After the loop previous holds the 64-colour mean, which must stay under 0.04 in OKLab
        // units.
        EXPECT_LT(previous, 0.04) << g.name;
    }
}

}  // namespace
