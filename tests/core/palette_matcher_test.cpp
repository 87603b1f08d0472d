/*
 * Checks PaletteMatcher's nearest-colour lookup and exact-colour test against a brute-force
 * reference, FullScan, in all three match modes. A matcher is built from colours, a mode and an
 * expected lookup count; the tests pin when it builds its grid (in the cases tried, at least five
 * colours and at least 65536 lookups), that out-of-range modes fall back to RGB, that alpha is
 * ignored, and that ties resolve to the lowest index with and without the grid. The last test
 * compares the grid with FullScan for all 2^24 colours, spreading red values over up to eight
 * threads.
 */
#include "core/palette_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/processing_settings.h"

namespace {

// The largest count, used wherever a test wants the grid allowed; tests pass 0 to keep it off.
constexpr int64_t manyLookups = std::numeric_limits<int64_t>::max();
constexpr ColorMatch allMatchModes[] = {ColorMatch::Rgb, ColorMatch::Oklab, ColorMatch::Luminance};

// Raw engine output only: distributions differ between standard libraries.
std::vector<Color> randomColors(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Color> colors;
    for (int i = 0; i < count; ++i) {
        // The low 24 bits of each 32-bit output become R, G and B; alpha is always 255.
        const uint32_t v = rng();
        colors.push_back({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255});
    }
    return colors;
}

// Exact duplicates, colours one step apart, colours straddling grid-cell
// edges, greys, and two colours of equal luma but different hue.
std::vector<Color> crowdedColors() {
    // 24 colours; indices 2 and 23 repeat an earlier RGB with another alpha, and (8, 8, 8) appears
    // twice.
    return {{100, 100, 100, 255}, {117, 90, 149, 255}, {100, 100, 100, 0},  {101, 100, 100, 255},
            {7, 7, 7, 255},       {8, 8, 8, 255},      {8, 8, 8, 255},      {0, 0, 0, 255},
            {255, 255, 255, 255}, {254, 255, 255, 255}, {128, 0, 0, 255},   {0, 128, 0, 255},
            {0, 0, 128, 255},     {127, 0, 0, 255},    {200, 40, 40, 255},  {200, 40, 41, 255},
            {40, 200, 40, 255},   {39, 200, 40, 255},  {16, 240, 250, 255}, {15, 241, 250, 255},
            {64, 64, 64, 255},    {96, 96, 96, 255},   {83, 110, 51, 255},  {83, 110, 51, 128}};
}

// The obvious answer: every colour compared, lowest index on ties. It works
// one (R, G) column of 256 blues at a time with the palette colour outermost,
// so the inner loop is plain enough for the compiler to vectorise; distances
// are floats, exact for the integer modes (all below 2^24). The column loop
// is left uninstrumented: sanitizer checks would stop the vectorising and make
// the all-colours test take minutes.
struct FullScan {
    // Copies the palette and precomputes, per colour, its OKLab value and a luma scaled by 10000
    // (weights 2126, 7152, 722); white gives 2,550,000, below 2^24, so the float holds every luma
    // exactly.
    FullScan(const std::vector<Color>& colors, ColorMatch mode) : colors(colors), mode(mode) {
        for (const Color& c : colors) {
            lab.push_back(oklabFromSrgb8(c.r, c.g, c.b));
            luma.push_back(float(2126 * c.r + 7152 * c.g + 722 * c.b));
        }
        // Per-blue constants shared by every column: b for the RGB blue difference and 722 * b for
        // blue's luma share.
        for (int b = 0; b < 256; ++b) {
            q0s[b] = float(b);
            q1s[b] = float(722 * b);
        }
    }

    __attribute__((no_sanitize("address", "undefined")))
    void column(int r, int g, int* best) const {
        // For the 256 queries (r, g, b) of this column, q0..q2 hold what the mode compares: blue
        // and scaled luma for the integer modes, L, a and b for OKLab.
        float bestDistance[256];
        float q0[256], q1[256], q2[256];
        for (int b = 0; b < 256; ++b) {
            // With INFINITY the first palette colour always wins, so best starting at 0 is correct
            // and later indices must be strictly nearer.
            bestDistance[b] = INFINITY;
            best[b] = 0;
            q0[b] = q0s[b];
            // Adds red and green's share to blue's to give the query's full scaled luma; (100,
            // 100, 100) gives 1,000,000.
            q1[b] = float(2126 * r + 7152 * g) + q1s[b];
            q2[b] = 0.0f;
        }
        // In OKLab mode each query is converted once per blue, not once per palette colour.
        if (mode == ColorMatch::Oklab)
            for (int b = 0; b < 256; ++b) {
                const Oklab q = oklabFromSrgb8(r, g, b);
                q0[b] = q.L, q1[b] = q.a, q2[b] = q.b;
            }
        const int n = int(colors.size());
        const Color* pc = colors.data();
        const Oklab* pl = lab.data();
        const float* py = luma.data();
// Select by mask rather than by branch, which the vectoriser refuses.
#define KEEP_IF_NEARER(d)                                         \
    do {                                                          \
        const float distance = (d);                               \
        const float held = bestDistance[b];                       \
        const int nearer = -int(distance < held);                 \
        bestDistance[b] = distance < held ? distance : held;      \
        best[b] = (best[b] & ~nearer) | (i & nearer);             \
    } while (0)
        // KEEP_IF_NEARER makes nearer all bits set when strictly nearer and 0 otherwise, so best
        // becomes i or stays; on a tie the earlier, lower index stays, since i only grows.
        for (int i = 0; i < n; ++i) {
            // The mode is tested outside the blue loop, so each inner loop runs without a branch.
            if (mode == ColorMatch::Oklab) {
                const float pL = pl[i].L, pa = pl[i].a, pb = pl[i].b;
                for (int b = 0; b < 256; ++b) {
                    const float dL = pL - q0[b], da = pa - q1[b], db = pb - q2[b];
                    KEEP_IF_NEARER(dL * dL + da * da + db * db);
                }
            } else if (mode == ColorMatch::Luminance) {
                const float y = py[i];
                // Both scaled lumas are exact integers in float, so equal lumas give a distance of
                // exactly 0 and tie.
                for (int b = 0; b < 256; ++b) KEEP_IF_NEARER(__builtin_fabsf(y - q1[b]));
            } else {
                // Weights 2, 4 and 3 on the squared red, green and blue differences; the largest
                // sum, 9 * 255^2 = 585225, is below 2^24, so float distances compare exactly.
                const float dr = float(pc[i].r - r), dg = float(pc[i].g - g), cb = float(pc[i].b);
                const float base = 2.0f * dr * dr + 4.0f * dg * dg;
                for (int b = 0; b < 256; ++b) {
                    const float db = cb - q0[b];
                    KEEP_IF_NEARER(base + 3.0f * db * db);
                }
            }
        }
#undef KEEP_IF_NEARER
    }

    // Computes all 256 blues to answer one query; the exhaustive test calls column directly
    // instead.
    int nearest(int r, int g, int b) const {
        std::array<int, 256> best;
        column(r, g, best.data());
        return best[size_t(b)];
    }

    std::vector<Color> colors;
    ColorMatch mode;
    // Parallel to colors, index for index, as is luma below.
    std::vector<Oklab> lab;
    std::vector<float> luma;
    float q0s[256], q1s[256];  // blue, and its share of the luma
};

TEST(PaletteMatcher, EmptyPalette) {
    for (ColorMatch mode : allMatchModes) {
        const PaletteMatcher matcher(std::vector<Color>{}, mode, manyLookups);
        // An empty palette gives -1 in every mode, and no grid is built even with the huge lookup
        // count.
        EXPECT_EQ(matcher.nearest(10, 20, 30), -1);
        EXPECT_FALSE(matcher.contains(10, 20, 30));
        EXPECT_FALSE(matcher.hasGrid());
    }
}

TEST(PaletteMatcher, GridOnlyForFiveColoursAndManyLookups) {
    struct Case { int colors; int64_t lookups; bool grid; };
    // The cases bound the rule from both sides: 4 colours never get a grid, 5 need 65536 lookups
    // (65535 is one short), and 256 colours with no lookups get none.
    for (Case c : {Case{4, manyLookups, false}, {5, 65535, false}, {5, 65536, true}, {256, 0, false}})
        for (ColorMatch mode : allMatchModes)
            EXPECT_EQ(PaletteMatcher(randomColors(c.colors, 1), mode, c.lookups).hasGrid(), c.grid)
                << c.colors << " colours, " << c.lookups << " lookups, mode " << int(mode);
}

TEST(PaletteMatcher, ModeFallsBackToRgb) {
    // Values below and above the three enumerators both come back as Rgb.
    for (int mode : {-1, 3, 99}) EXPECT_EQ(PaletteMatcher(randomColors(3, 1), ColorMatch(mode), 0).mode(), ColorMatch::Rgb);
    const Palette palette{"", "p", "", "", randomColors(3, 1), {}, false};
    // A matcher built from a Palette keeps that palette's colours.
    EXPECT_EQ(PaletteMatcher(palette, ColorMatch::Luminance, 0).colors(), palette.colors);
}

TEST(PaletteMatcher, TiesGoToTheLowestIndex) {
    // (98,100,100) and (102,100,100) are equally far from (100,100,100) in RGB;
    // (100,100,100) and (117,90,149) have the same luma; the far colours pad
    // the palette to five so the grid is built.
    const std::vector<Color> far{{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}};
    struct Case { ColorMatch mode; Color first, second; Color query; };
    // 2126 * 117 + 7152 * 90 + 722 * 149 = 1,000,000, the same scaled luma as (100, 100, 100); the
    // alpha-0 twins tie in every mode only if alpha is ignored.
    for (Case c : {Case{ColorMatch::Rgb, {98, 100, 100, 255}, {102, 100, 100, 255}, {100, 100, 100, 255}},
                   {ColorMatch::Luminance, {100, 100, 100, 255}, {117, 90, 149, 255}, {100, 100, 100, 255}},
                   {ColorMatch::Luminance, {117, 90, 149, 255}, {100, 100, 100, 255}, {117, 90, 149, 255}},
                   {ColorMatch::Oklab, {60, 70, 80, 255}, {60, 70, 80, 0}, {61, 70, 80, 255}},
                   {ColorMatch::Rgb, {60, 70, 80, 255}, {60, 70, 80, 0}, {60, 70, 80, 255}},
                   {ColorMatch::Luminance, {60, 70, 80, 255}, {60, 70, 80, 0}, {59, 70, 80, 255}}})
        for (int64_t lookups : {int64_t(0), manyLookups})
            for (bool swapped : {false, true}) {
                std::vector<Color> colors = far;
                // first goes to index 1 and second to index 4, or the reverse when swapped, so
                // expecting 1 both ways shows that the lower index wins, whichever colour holds
                // it.
                colors.insert(colors.begin() + 1, swapped ? c.second : c.first);
                colors.push_back(swapped ? c.first : c.second);
                const PaletteMatcher matcher(colors, c.mode, lookups);
                // The grid is built only for the huge lookup count, so each tie is checked on both
                // lookup paths.
                EXPECT_EQ(matcher.hasGrid(), lookups == manyLookups);
                EXPECT_EQ(matcher.nearest(c.query.r, c.query.g, c.query.b), 1)
                    << "mode " << int(c.mode) << " grid " << matcher.hasGrid() << " swapped " << swapped;
            }
}

TEST(PaletteMatcher, ContainsIgnoresAlphaAndLooksPastEqualLuma) {
    // Alpha 0 still matches, because contains compares RGB only.
    const PaletteMatcher transparent(std::vector<Color>{{10, 20, 30, 0}}, ColorMatch::Rgb, 0);
    EXPECT_TRUE(transparent.contains(10, 20, 30));
    EXPECT_FALSE(transparent.contains(10, 20, 31));

    // By luma (117,90,149) is nearest to itself and to (100,100,100) alike,
    // and the lower index wins; contains must still find the exact colour.
    std::vector<Color> colors = randomColors(6, 7);
    // Index 0 holds (117, 90, 149) and index 7 holds (100, 100, 100); both scale to luma
    // 1,000,000, so nearest returns 0 for the grey.
    colors.insert(colors.begin(), {{117, 90, 149, 255}});
    colors.push_back({100, 100, 100, 255});
    const PaletteMatcher luma(colors, ColorMatch::Luminance, manyLookups);
    EXPECT_EQ(luma.nearest(100, 100, 100), 0);
    EXPECT_TRUE(luma.contains(100, 100, 100));
    // One red step off is no exact match, even though its luma is nearly the same.
    EXPECT_FALSE(luma.contains(101, 100, 100));
}

TEST(PaletteMatcher, WithoutGridMatchesFullScan) {
    // Four colours are below the grid threshold, so even manyLookups leaves the matcher without a
    // grid.
    const std::vector<Color> colors = randomColors(4, 11);
    std::mt19937 rng(5);
    for (ColorMatch mode : allMatchModes) {
        const PaletteMatcher matcher(colors, mode, manyLookups);
        ASSERT_FALSE(matcher.hasGrid());
        const FullScan scan(colors, mode);
        for (int k = 0; k < 200; ++k) {
            const uint32_t v = rng();
            const int r = int(v & 255), g = int((v >> 8) & 255), b = int((v >> 16) & 255);
            EXPECT_EQ(matcher.nearest(r, g, b), scan.nearest(r, g, b)) << int(mode) << ": " << r << "," << g << "," << b;
        }
    }
}

// Every one of the 2^24 colours, in every mode, for a few realistic
// palettes: the grid must give exactly the full-scan answer.
TEST(PaletteMatcher, GridEqualsFullScanForEveryColour) {
    const std::pair<const char*, std::vector<Color>> palettes[] = {
        {"16 random", randomColors(16, 16)},
        {"256 random", randomColors(256, 256)},
        {"crowded", crowdedColors()},
    };
    // hardware_concurrency may report 0, so the clamp gives at least one worker and at most eight.
    const int threadCount = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    for (const auto& [label, colors] : palettes)
        for (ColorMatch mode : allMatchModes) {
            const PaletteMatcher matcher(colors, mode, manyLookups);
            ASSERT_TRUE(matcher.hasGrid());
            const FullScan scan(colors, mode);
            // One slot per worker, so no two threads write the same string; only each thread's
            // first mismatch is kept, which bounds the output.
            std::vector<std::string> firstMismatch(static_cast<size_t>(threadCount));
            std::vector<std::thread> workers;
            for (int t = 0; t < threadCount; ++t)
                workers.emplace_back([&, t] {
                    std::array<int, 256> expected;
                    // Worker t takes reds t, t + threadCount and so on, so across workers each red
                    // is covered once; FullScan fills each (r, g) column once for all 256 blues.
                    for (int r = t; r < 256; r += threadCount)
                        for (int g = 0; g < 256; ++g) {
                            scan.column(r, g, expected.data());
                            for (int b = 0; b < 256; ++b) {
                                // The same const matcher is queried from every worker at the same
                                // time.
                                const int got = matcher.nearest(r, g, b);
                                if (got != expected[size_t(b)] && firstMismatch[size_t(t)].empty())
                                    firstMismatch[size_t(t)] = std::to_string(r) + "," + std::to_string(g) + "," +
                                                               std::to_string(b) + " gave " + std::to_string(got) +
                                                               ", full scan " + std::to_string(expected[size_t(b)]);
                            }
                        }
                });
            // Joining before reading firstMismatch makes every worker's writes visible here.
            for (std::thread& w : workers) w.join();
            for (const std::string& m : firstMismatch) EXPECT_TRUE(m.empty()) << label << " mode " << int(mode) << ": " << m;
        }
}

}  // namespace
