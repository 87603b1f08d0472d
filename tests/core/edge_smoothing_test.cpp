/*
 * Checks smoothPreservingEdges, an in-place filter. It gives each non-transparent pixel the RGB
 * mean of whichever of its four square quadrants has the least luma spread. A direct 64-bit
 * reference implementation is the yardstick on random images of many sizes, radii and wrap
 * settings. Small hand-made images pin down the line, border, transparency and wrap cases, and the
 * last test requires equal output on one and eight threads and no change for a non-positive radius
 * or Grayscale input.
 */
#include "core/edge_smoothing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/stage_fixtures.h"

namespace {

// The filter written directly from its definition, summing every quadrant
// pixel by pixel in 64-bit arithmetic.
void referenceSmooth(TestImage& f, int r, bool wrap) {
    const int w = f.image.width, h = f.image.height;
    // Reads come from an untouched clone, so pixels smoothed earlier in the scan never feed later
    // ones.
    const TestImage source = f.clone();
    // When every pixel is opaque, all quadrants hold (r + 1)² pixels, so the raw spread compares
    // directly. Otherwise it is divided by n² to give a variance that compares fairly across
    // quadrant counts.
    bool allOpaque = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) allOpaque = allOpaque && source.at(x, y).a != 0;
    // v = -1 with n = 8 wraps to ((-1 % 8) + 8) % 8 = 7. Without wrap, coordinates clamp to the
    // border pixel.
    auto map = [wrap](int v, int n) { return wrap ? ((v % n) + n) % n : std::clamp(v, 0, n - 1); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (source.at(x, y).a == 0) continue;
            // Quadrants 0–3 are top-left, top-right, bottom-left and bottom-right. Each spans r +
            // 1 pixels per side and contains (x, y).
            const int rowStart[4] = {y - r, y - r, y, y};
            const int columnStart[4] = {x - r, x, x - r, x};
            uint64_t sum[4][6] = {};
            for (int q = 0; q < 4; ++q)
                for (int dy = 0; dy <= r; ++dy)
                    for (int dx = 0; dx <= r; ++dx) {
                        const Color c = source.at(map(columnStart[q] + dx, w), map(rowStart[q] + dy, h));
                        if (c.a == 0) continue;
                        // The weights 54 + 183 + 19 sum to 256, so shifting by 8 keeps luma in
                        // 0–255.
                        const uint64_t luma = (54u * c.r + 183u * c.g + 19u * c.b) >> 8;
                        const uint64_t v[6] = {c.r, c.g, c.b, luma, luma * luma, 1};
                        for (int i = 0; i < 6; ++i) sum[q][i] += v[i];
                    }
            int best = 0;
            double lowest = 1e30;
            for (int q = 0; q < 4; ++q) {
                const double n = double(sum[q][5]);
                if (n == 0) continue;
                // n·Σl² − (Σl)² equals n² times the luma variance.
                const double spread = allOpaque ? n * double(sum[q][4]) - double(sum[q][3]) * double(sum[q][3])
                                                : (n * double(sum[q][4]) - double(sum[q][3]) * double(sum[q][3])) / (n * n);
                // Strict less-than keeps the lowest quadrant index on a tie.
                if (spread < lowest) {
                    lowest = spread;
                    best = q;
                }
            }
            // n is at least 1, because the chosen quadrant contains the non-transparent centre
            // pixel. Alpha stays as it was.
            const uint64_t n = sum[best][5];
            Color c = source.at(x, y);
            c.r = uint8_t((sum[best][0] + n / 2) / n);
            c.g = uint8_t((sum[best][1] + n / 2) / n);
            c.b = uint8_t((sum[best][2] + n / 2) / n);
            f.at(x, y) = c;
        }
    }
}

TEST(EdgeSmoothing, LineAndBorderCases) {
    const Color background{200, 200, 200, 255}, ink{0, 0, 0, 255};
    // A 1-pixel vertical line with radius 1: every quadrant holds two line and
    // two background pixels, quadrant 0 wins the tie, the line becomes the
    // 50/50 average; pixels beside it find a clean quadrant.
    TestImage line(8, 6, background);
    for (int y = 0; y < 6; ++y) line.at(4, y) = ink;
    smoothPreservingEdges(line.image, 1, false);
    for (int y = 0; y < 6; ++y) {
        // (200 + 200 + 0 + 0) / 4 = 100.
        EXPECT_EQ(line.at(4, y), (Color{100, 100, 100, 255})) << y;
        EXPECT_EQ(line.at(3, y), background) << y;
        EXPECT_EQ(line.at(5, y), background) << y;
    }

    // A straight border between two flat areas stays sharp at any radius.
    for (int radius : {1, 3, 8}) {
        TestImage border(12, 9, background);
        for (int y = 0; y < 9; ++y)
            for (int x = 6; x < 12; ++x) border.at(x, y) = ink;
        const std::vector<Color> before = border.colors();
        // Every pixel has a quadrant wholly on its own side with zero spread, so no colour
        // changes.
        smoothPreservingEdges(border.image, radius, false);
        EXPECT_EQ(border.colors(), before) << radius;
    }
}

TEST(EdgeSmoothing, TransparentPixelsUntouchedAndIgnored) {
    TestImage f(10, 10, Color{100, 120, 140, 255});
    for (int i = 0; i < 10; ++i) f.at(i, i) = Color{255, 0, 255, 0};
    f.at(3, 7) = Color{0, 0, 0, 0};
    const TestImage before = f.clone();
    smoothPreservingEdges(f.image, 2, true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(f.at(x, y), before.at(x, y)) << x << "," << y;
}

TEST(EdgeSmoothing, WrapMakesTheOppositeEdgeANeighbour) {
    // A black stripe on the last column: clamped, its right quadrants are all
    // black and it stays; wrapped, they reach the white first column.
    auto stripe = [](bool wrap) {
        TestImage f(8, 5, Color{255, 255, 255, 255});
        for (int y = 0; y < 5; ++y) f.at(7, y) = Color{0, 0, 0, 255};
        smoothPreservingEdges(f.image, 1, wrap);
        return f.at(7, 2);
    };
    EXPECT_EQ(stripe(false), (Color{0, 0, 0, 255}));
    // Every quadrant is half black and half white. The tie goes to quadrant 0, and (0 + 0 + 255 +
    // 255 + 2) / 4 = 128.
    EXPECT_EQ(stripe(true), (Color{128, 128, 128, 255}));
}

TEST(EdgeSmoothing, MatchesPlainQuadrantSums) {
    struct Case { int w, h, radius; bool wrap; int alphaZeroEvery; };
    const Case cases[] = {
        {23, 17, 1, false, 0}, {23, 17, 2, true, 0},  {23, 17, 3, false, 5}, {23, 17, 3, true, 4},
        {3, 2, 4, true, 0},    {3, 2, 4, false, 3},   {1, 7, 2, true, 0},    {40, 30, 8, true, 0},
        {1030, 1024, 2, true, 9},
        // Black and white quadrants of 25 x 25: the spread no longer fits 32 bits.
        {60, 56, 24, false, 0},
    };
    for (const Case& c : cases) {
        TestImage reference = TestImages::noise(c.w, c.h, uint32_t(c.w + c.radius), true, c.alphaZeroEvery);
        // Thresholding on the first byte at 128 makes each pixel pure black or white. A 625-pixel
        // quadrant then reaches n·Σl² up to 625 × 625 × 65025 ≈ 2.5 × 10^10, above 2^32.
        if (c.radius > 16) {
            uint8_t* p = bytesOf(reference);
            for (size_t i = 0; i < size_t(c.w) * c.h; ++i) p[i * 4] = p[i * 4 + 1] = p[i * 4 + 2] = p[i * 4] < 128 ? 0 : 255;
        }
        // The real filter runs with 8 as the thread count before the reference pass changes the
        // image.
        const std::vector<Color> smoothed =
            colorsAfterStage(reference, 8, [&](Image& image) { smoothPreservingEdges(image, c.radius, c.wrap); });
        referenceSmooth(reference, c.radius, c.wrap);
        EXPECT_EQ(smoothed, reference.colors()) << c.w << "x" << c.h << " r " << c.radius << " wrap " << c.wrap;
    }
}

TEST(EdgeSmoothing, SameOutputOnOneAndEightThreadsAndNoOpCases) {
    const TestImage source = TestImages::noise(1100, 1000, 9, true);
    auto run = [&](int threads) {
        return colorsAfterStage(source, threads, [](Image& image) { smoothPreservingEdges(image, 3, true); });
    };
    const std::vector<Color> single = run(1);
    EXPECT_EQ(run(8), single);

    TestImage f = TestImages::noise(6, 6, 2, false, 3);
    const std::vector<Color> before = f.colors();
    // Radius 0, a negative radius and a Grayscale-formatted image must each leave the pixels as
    // they were.
    smoothPreservingEdges(f.image, 0, false);
    smoothPreservingEdges(f.image, -3, false);
    Image grey = f.image;
    grey.format = PixelFormat::Grayscale;
    smoothPreservingEdges(grey, 2, false);
    EXPECT_EQ(f.colors(), before);
}

}  // namespace
