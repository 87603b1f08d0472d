/*
 * Checks downscaleOverGrid, which reduces an RGBA8 image to one output pixel per cell of a
 * CellGrid whose xEdges and yEdges hold the cell boundaries. Small hand-computed images pin down
 * each method's single-cell result, transparent input, the Detail method's neighbourhood and wrap,
 * and uneven cells. A random image is checked against an independent vote count, and bad formats
 * or grids must give an empty result. A large image must come out byte-identical on one and eight
 * threads.
 */
#include "core/downscale.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_images.h"
#include "support/thread_count.h"

namespace {

using TestImages::fromPixels;

// The whole image as one cell.
CellGrid oneCell(const TestImage& image) {
    // Two edges per axis make a single cell, and the last edge must equal the image side, as
    // RefusesBadInputs requires.
    return CellGrid{{0, image.image.width}, {0, image.image.height}};
}

// `method` by its stored number, as the tables below give it.
Color reduceOne(const TestImage& image, int method, bool linear = false) {
    TestImage out(downscaleOverGrid(image.image, oneCell(image), DownscaleMethod(method), linear, false));
    EXPECT_FALSE(out.empty());
    // An empty result returns a default Color, so the caller's comparison fails and reports the
    // case name instead of reading a pixel that does not exist.
    if (out.empty()) return Color{};
    EXPECT_EQ(out.image.width, 1);
    EXPECT_EQ(out.image.height, 1);
    return out.at(0, 0);
}

TEST(Downscale, OneCellPerMethod) {
    struct Case {
        const char* name;
        TestImage image;
        int method;
        bool linear;
        Color expected;
    };
    // Box in sRGB averages bytes, (0 + 255 + 1) / 2 = 128. In linear light the mean intensity 0.5
    // re-encodes on the sRGB curve to about 187.5, so 188. Nearest keeps the centre pixel, alpha
    // 77 included. Mode bins take the top four bits of each channel, so 17, 18 and 31 share a bin:
    // red 66 / 3 = 22, alpha (4 × 255 + 0) / 5 = 204. A pixel votes only at alpha 128 or more, so
    // 127 loses to 128. K-centroid returns the mean of the larger cluster (10), or of the dark one
    // on a 2-2 tie (5).
    Case cases[] = {
        // Alpha-weighted: S_R = 200 x 255, Sa = 306 -> 167; A = (306 + 1) / 2.
        {"box weights by alpha", fromPixels(2, 1, {{200, 100, 0, 255}, {0, 0, 100, 51}}), 0, false,
         {167, 83, 17, 153}},
        {"box in linear light", fromPixels(2, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}}), 0, true,
         {188, 188, 188, 255}},
        {"box in sRGB", fromPixels(2, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}}), 0, false, {128, 128, 128, 255}},
        {"nearest takes the centre", fromPixels(3, 3, {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255},
                                                      {4, 0, 0, 255}, {5, 0, 0, 77}, {6, 0, 0, 255},
                                                      {7, 0, 0, 255}, {8, 0, 0, 255}, {9, 0, 0, 255}}),
         1, false, {5, 0, 0, 77}},
        // Three votes in bin (1,0,0) beat one; the bin's exact colours average.
        {"mode averages the winning bin",
         fromPixels(5, 1, {{17, 0, 0, 255}, {200, 200, 200, 255}, {18, 0, 0, 255}, {31, 0, 0, 255}, {0, 0, 0, 0}}),
         2, false, {22, 0, 0, 204}},
        // One vote each: bin 0x1C0 (green) is lower than 0xC00 (red).
        {"mode tie goes to the lower bin", fromPixels(2, 1, {{200, 10, 10, 255}, {30, 200, 10, 255}}), 2, false,
         {30, 200, 10, 255}},
        {"mode tie, lower bin first", fromPixels(2, 1, {{30, 200, 10, 255}, {200, 10, 10, 255}}), 2, false,
         {30, 200, 10, 255}},
        {"mode ignores weak alpha", fromPixels(2, 1, {{200, 10, 10, 127}, {30, 200, 10, 128}}), 2, false,
         {30, 200, 10, 128}},
        {"k-centroid takes the larger cluster",
         fromPixels(4, 1, {{250, 250, 250, 255}, {0, 0, 0, 255}, {20, 20, 20, 255}, {10, 10, 10, 255}}), 3, false,
         {10, 10, 10, 255}},
        {"k-centroid tie goes to the dark cluster",
         fromPixels(4, 1, {{250, 250, 250, 255}, {0, 0, 0, 255}, {10, 10, 10, 255}, {240, 240, 240, 255}}), 3,
         false, {5, 5, 5, 255}},
        {"k-centroid of one colour", fromPixels(2, 1, {{40, 50, 60, 255}, {40, 50, 60, 255}}), 3, false,
         {40, 50, 60, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(reduceOne(c.image, c.method, c.linear), c.expected) << c.name;
}

TEST(Downscale, TransparentCells) {
    // Colour under zero alpha must not leak into the result, except that
    // Nearest copies its pixel as it is.
    const TestImage clear = fromPixels(2, 2, {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {1, 2, 3, 0}});
    struct Case { int method; bool linear; Color expected; };
    // Nearest in a 2 × 2 cell takes pixel (1, 1), the fourth one, hence {1, 2, 3, 0}. Every other
    // method, and Box in both colour spaces, must give transparent black.
    for (Case c : {Case{0, false, {0, 0, 0, 0}}, {0, true, {0, 0, 0, 0}}, {1, false, {1, 2, 3, 0}},
                   {2, false, {0, 0, 0, 0}}, {3, false, {0, 0, 0, 0}}, {4, false, {0, 0, 0, 0}}}) {
        EXPECT_EQ(reduceOne(clear, c.method, c.linear), c.expected) << "method " << c.method;
    }
    // Weak alpha votes for nothing, but still counts in the cell's alpha.
    const TestImage faint = fromPixels(2, 1, {{200, 0, 0, 100}, {0, 200, 0, 0}});
    // Alpha rounds as (100 + 0 + 1) / 2 = 50, and with no voting pixel both methods fall back to
    // black.
    EXPECT_EQ(reduceOne(faint, int(DownscaleMethod::Mode)), (Color{0, 0, 0, 50}));
    EXPECT_EQ(reduceOne(faint, int(DownscaleMethod::KCentroid)), (Color{0, 0, 0, 50}));
}

TEST(Downscale, DetailPicksTheStandoutPixel) {
    // 3 x 3 cells of 2 x 2 grey pixels; the centre cell holds one white pixel.
    TestImage image = TestImages::solid(6, 6, Color{100, 100, 100, 255});
    // (3, 2) lies in the centre cell, columns 2–3 and rows 2–3. That cell must return the white
    // pixel itself, not the cell mean of (255 + 3 × 100) / 4 = 138.75.
    image.set(3, 2, Color{255, 255, 255, 255});
    image.set(0, 0, Color{120, 120, 120, 255});  // a small spread stays averaged
    const CellGrid grid{{0, 2, 4, 6}, {0, 2, 4, 6}};
    TestImage out(downscaleOverGrid(image.image, grid, DownscaleMethod::Detail, false, false));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at(1, 1), (Color{255, 255, 255, 255}));
    // (120 + 3 × 100) / 4 = 105.
    EXPECT_EQ(out.at(0, 0), (Color{105, 105, 105, 255}));
    EXPECT_EQ(out.at(2, 2), (Color{100, 100, 100, 255}));

    // Wrap changes the neighbourhood mean: cell 0 (pixels 50 and 150) sees
    // only the dark cell 1 without wrap (takes 150), and the bright cell 2
    // as well with it (takes 50).
    const TestImage row = fromPixels(6, 1, {{50, 50, 50, 255}, {150, 150, 150, 255}, {0, 0, 0, 255},
                                              {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}});
    const CellGrid pairs{{0, 2, 4, 6}, {0, 1}};
    TestImage clamped(downscaleOverGrid(row.image, pairs, DownscaleMethod::Detail, false, false));
    TestImage wrapped(downscaleOverGrid(row.image, pairs, DownscaleMethod::Detail, false, true));
    ASSERT_FALSE(clamped.empty());
    ASSERT_FALSE(wrapped.empty());
    EXPECT_EQ(clamped.at(0, 0), (Color{150, 150, 150, 255}));
    EXPECT_EQ(wrapped.at(0, 0), (Color{50, 50, 50, 255}));
}

TEST(Downscale, MostCommonMatchesAPlainCount) {
    // Few distinct colours, so that ties and interleaved bins are common; the
    // shared histogram must give what a fresh count per cell gives.
    TestImage image = TestImages::solid(60, 40, Color{});
    // {16, 0, 0} and {17, 1, 2} fall in the same bin 0x100, while the alpha-100 grey never votes.
    const Color colors[] = {{16, 0, 0, 255}, {0, 16, 0, 255}, {0, 0, 16, 200}, {17, 1, 2, 255}, {90, 90, 90, 100}};
    uint32_t state = 12345;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            // A fixed linear congruential generator gives the same image on every run, and the
            // bits from 16 upward pick one of the five colours.
            state = state * 1103515245u + 12345u;
            image.set(x, y, colors[(state >> 16) % 5]);
        }
    const CellGrid grid = makeFixedGrid(60, 40, 3, 2, 1, 1);
    TestImage out(downscaleOverGrid(image.image, grid, DownscaleMethod::Mode, false, false));
    ASSERT_FALSE(out.empty());
    for (int j = 0; j < grid.rows(); ++j) {
        for (int i = 0; i < grid.columns(); ++i) {
            // One counter for each 12-bit bin, built from the four high bits of red, green and
            // blue.
            std::vector<int> votes(4096, 0);
            int alphaSum = 0, n = 0;
            for (int y = grid.yEdges[j]; y < grid.yEdges[j + 1]; ++y)
                for (int x = grid.xEdges[i]; x < grid.xEdges[i + 1]; ++x) {
                    const Color c = image.at(x, y);
                    alphaSum += c.a;
                    ++n;
                    // Only alpha 128 or more votes, but every pixel adds to the alpha mean.
                    if (c.a >= 128) ++votes[((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)];
                }
            // max_element returns the first maximum, so a tie goes to the lowest bin index.
            const int winner = int(std::max_element(votes.begin(), votes.end()) - votes.begin());
            int r = 0, g = 0, b = 0, count = votes[size_t(winner)];
            for (int y = grid.yEdges[j]; y < grid.yEdges[j + 1]; ++y)
                for (int x = grid.xEdges[i]; x < grid.xEdges[i + 1]; ++x) {
                    const Color c = image.at(x, y);
                    if (c.a < 128 || (((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)) != winner) continue;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            // Division rounds to nearest by adding half the divisor. With no voters the cell is
            // black with the mean alpha.
            const Color expected = count == 0 ? Color{0, 0, 0, uint8_t((alphaSum + n / 2) / n)}
                                              : Color{uint8_t((r + count / 2) / count), uint8_t((g + count / 2) / count),
                                                      uint8_t((b + count / 2) / count), uint8_t((alphaSum + n / 2) / n)};
            ASSERT_EQ(out.at(i, j), expected) << "cell " << i << ", " << j;
        }
    }
}

TEST(Downscale, UnevenGridCells) {
    // Partial cells at both ends: every cell averages only its own span.
    const TestImage image = fromPixels(5, 1, {{10, 0, 0, 255}, {20, 0, 0, 255}, {30, 0, 0, 255},
                                               {41, 0, 0, 255}, {90, 0, 0, 255}});
    // Edges {0, 1, 4, 5} make cells of one, three and one pixel. The middle cell is (20 + 30 + 41)
    // / 3 = 30.33, so 30, which can only come out if 10 and 90 stay in their own cells.
    TestImage out(downscaleOverGrid(image.image, CellGrid{{0, 1, 4, 5}, {0, 1}}, DownscaleMethod::Box, false, false));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at(0, 0).r, 10);
    EXPECT_EQ(out.at(1, 0).r, 30);
    EXPECT_EQ(out.at(2, 0).r, 90);
}

TEST(Downscale, RefusesBadInputs) {
    TestImage image = TestImages::solid(4, 4, Color{1, 2, 3, 255});
    const CellGrid good{{0, 2, 4}, {0, 2, 4}};
    // This image differs from the good one only in its format field, so the format alone must
    // cause the refusal.
    Image rgb = image.image;
    rgb.format = PixelFormat::Rgb8;
    struct Case { const char* name; Image source; CellGrid grid; };
    const Case cases[] = {
        {"not RGBA8", rgb, good},
        {"no pixels", Image{nullptr, 4, 4, 1, PixelFormat::Rgba8}, good},
        {"no columns", image.image, CellGrid{{}, {0, 4}}},
        {"single edge", image.image, CellGrid{{0}, {0, 4}}},
        {"last edge short", image.image, CellGrid{{0, 2, 3}, {0, 4}}},
        {"last edge past the image", image.image, CellGrid{{0, 2, 5}, {0, 4}}},
        {"edges out of order", image.image, CellGrid{{0, 3, 2, 4}, {0, 4}}},
        {"first edge not 0", image.image, CellGrid{{1, 4}, {0, 4}}},
    };
    for (const Case& c : cases) {
        for (int method = 0; method <= 4; ++method) {
            TestImage out(downscaleOverGrid(c.source, c.grid, DownscaleMethod(method), false, false));
            EXPECT_TRUE(out.empty()) << c.name << ", method " << method;
        }
    }
    // An out-of-range method number is not refused. On a solid image the average is the solid
    // colour itself.
    TestImage unknownMethod(downscaleOverGrid(image.image, good, DownscaleMethod(99), false, false));
    ASSERT_FALSE(unknownMethod.empty());  // reduces like Box
    EXPECT_EQ(unknownMethod.at(1, 1), (Color{1, 2, 3, 255}));
}

TEST(Downscale, SameBytesOnOneAndEightThreads) {
    // Over 2^20 pixels so that eight threads are really used.
    const TestImage image = TestImages::photoLike(1031, 1030, 7);
    const CellGrid fixed = makeFixedGrid(1031, 1030, 3, 3, 1, 2);
    const CellGrid even{makeEvenEdges(1031, 250), makeEvenEdges(1030, 333)};
    // The test covers both grids, every method number and both flag values. The bytes of the
    // one-thread run must equal those of the eight-thread run exactly.
    for (const CellGrid* grid : {&fixed, &even}) {
        for (int method = 0; method <= 4; ++method) {
            for (bool flag : {false, true}) {  // linear for Box, wrap for Detail
                std::vector<uint8_t> results[2];
                for (int t = 0; t < 2; ++t) {
                    // The scope lasts one iteration, so the first run uses 1 thread and the second
                    // uses 8.
                    ThreadCountScope threads(t == 0 ? 1 : 8);
                    TestImage out(downscaleOverGrid(image.image, *grid, DownscaleMethod(method), flag, flag));
                    ASSERT_FALSE(out.empty());
                    results[t] = out.bytes();
                }
                EXPECT_EQ(results[0], results[1]) << "method " << method << (flag ? " with flag" : "");
            }
        }
    }
}

}  // namespace
