/*
 * Tests the box-pass approximation of a Gaussian blur. kernelFor turns a sigma into an inner
 * radius, an outer weight and a scale. passLine applies one pass of that kernel to a line of
 * 16-bit samples, with wrapped or clamped edges, and blurImage, applyBlur and applyPreSharpen work
 * on whole RGBA images. referenceBlur rebuilds the image blur from kernelFor and passLine alone,
 * so comparing it with blurImage checks the fast path and its premultiplied alpha bit for bit. The
 * other tests pin edge handling, transparency, inputs that must do nothing, and thread-count
 * independence.
 */
#include "core/blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/stage_fixtures.h"

namespace {

// The blur written plainly from its definition: premultiply, three passes
// along every row, three along every column, un-premultiply.
void referenceBlur(TestImage& f, float sigma, bool wrap) {
    const int w = f.image.width, h = f.image.height;
    const Blur::Kernel k = Blur::kernelFor(sigma);
    uint8_t* p = bytesOf(f);
    // There are four 16-bit planes. Colour is premultiplied as value times alpha, at most 255*255
    // = 65025, which fits uint16_t, and alpha is scaled by 255 to the same range.
    std::vector<uint16_t> planes[4];
    for (int c = 0; c < 4; ++c) {
        planes[c].resize(size_t(w) * h);
        for (size_t i = 0; i < planes[c].size(); ++i)
            planes[c][i] = uint16_t(c < 3 ? p[i * 4 + size_t(c)] * p[i * 4 + 3] : p[i * 4 + 3] * 255);
    }
    for (auto& plane : planes) {
        // The scratch buffers are sized for the longer side so they serve both rows and columns.
        // The three passes go row to a, a to b, and b back to row, so the result ends in place.
        std::vector<uint16_t> a(size_t(std::max(w, h))), b(a.size());
        for (int y = 0; y < h; ++y) {
            uint16_t* row = &plane[size_t(y) * w];
            Blur::passLine(row, a.data(), w, k, wrap);
            Blur::passLine(a.data(), b.data(), w, k, wrap);
            Blur::passLine(b.data(), row, w, k, wrap);
        }
        // Columns are strided, so each one is copied out, given the same three passes, and written
        // back.
        std::vector<uint16_t> column(static_cast<size_t>(h));
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) column[size_t(y)] = plane[size_t(y) * w + x];
            Blur::passLine(column.data(), a.data(), h, k, wrap);
            Blur::passLine(a.data(), b.data(), h, k, wrap);
            Blur::passLine(b.data(), column.data(), h, k, wrap);
            for (int y = 0; y < h; ++y) plane[size_t(y) * w + x] = column[size_t(y)];
        }
    }
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const uint32_t a16 = planes[3][i];
        // A pixel with zero blurred alpha becomes all zero, colour included, so no colour is left
        // where there is no coverage.
        if (a16 == 0) {
            for (int c = 0; c < 4; ++c) p[i * 4 + size_t(c)] = 0;
            continue;
        }
        // Un-premultiply with rounding, clamped at 255. For example, premultiplied 65025 with a16
        // 65025 gives (65025*255 + 32512) / 65025 = 255.
        for (int c = 0; c < 3; ++c) p[i * 4 + size_t(c)] = uint8_t(std::min<uint32_t>(255, (planes[c][i] * 255u + a16 / 2) / a16));
        // Alpha returns to 0..255 by rounding: a16 65025 gives (65025 + 127) / 255 = 255.
        p[i * 4 + 3] = uint8_t((a16 + 127) / 255);
    }
}

TEST(Blur, KernelFromSigma) {
    // Here l is the expected innerRadius, alpha the outerWeight and c the scale.
    struct Case { float sigma; int l; float alpha, c; };
    for (Case c : {Case{0.6f, 0, 0.0681818f, 0.88f}, {0.8f, 0, 0.1355932f, 0.7866667f}, {3, 2, 0.4166667f, 0.1714286f},
                   {6, 5, 0.4583333f, 0.0839161f}}) {
        const Blur::Kernel k = Blur::kernelFor(c.sigma);
        EXPECT_EQ(k.innerRadius, c.l) << c.sigma;
        EXPECT_NEAR(k.outerWeight, c.alpha, 1e-6f) << c.sigma;
        EXPECT_NEAR(k.scale, c.c, 1e-6f) << c.sigma;
    }
}

TEST(Blur, OnePassAtSigmaPointSixKeeps88PercentInTheCentre) {
    const Blur::Kernel k = Blur::kernelFor(0.6f);
    const uint16_t impulse[7] = {0, 0, 0, 10000, 0, 0, 0};
    uint16_t out[7];
    // At sigma 0.6 the radius is 0. An impulse of 10000 becomes 600, 8800, 600: the centre keeps
    // the 0.88 scale and each neighbour gets 6%. The three add back to 10000, so one pass neither
    // gains nor loses mass.
    Blur::passLine(impulse, out, 7, k, false);
    const uint16_t expected[7] = {0, 0, 600, 8800, 600, 0, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;

    // At the edge: wrapping hands the neighbour's share to the far end,
    // clamping gives it back to the edge sample.
    const uint16_t edge[5] = {10000, 0, 0, 0, 0};
    Blur::passLine(edge, out, 5, k, true);
    EXPECT_EQ(out[0], 8800);
    EXPECT_EQ(out[1], 600);
    EXPECT_EQ(out[4], 600);
    // Clamped, the left neighbour of sample 0 is sample 0 itself, so its 600 comes back: 8800 +
    // 600 = 9400. Nothing reaches index 4.
    Blur::passLine(edge, out, 5, k, false);
    EXPECT_EQ(out[0], 9400);
    EXPECT_EQ(out[1], 600);
    EXPECT_EQ(out[4], 0);
}

TEST(Blur, MatchesPlainPassesOverRowsAndColumns) {
    struct Case { int w, h; float sigma; bool wrap; };
    // The cases include a sigma far larger than a 5x3 image, a one-column image and a 1030x1024
    // image, each with a fixed edge mode.
    for (Case c : {Case{37, 23, 0.6f, false}, {37, 23, 3, true}, {37, 23, 6, false}, {5, 3, 40, true},
                   {5, 3, 40, false}, {1, 9, 2, true}, {1030, 1024, 4.5f, true}}) {
        TestImage reference = TestImages::noise(c.w, c.h, uint32_t(c.w * 31 + c.h), false, 7);
        const std::vector<Color> blurred =
            colorsAfterStage(reference, 8, [&](Image& image) { blurImage(image, c.sigma, c.wrap); });
        referenceBlur(reference, c.sigma, c.wrap);
        // This is exact equality, not a tolerance, so the production blur must round exactly as
        // the plain passes do.
        EXPECT_EQ(blurred, reference.colors()) << c.w << "x" << c.h << " sigma " << c.sigma << " wrap " << c.wrap;
    }
}

TEST(Blur, TransparentPixelsLendNoColour) {
    // Opaque red on the left, transparent green on the right.
    TestImage f(12, 3, Color{0, 255, 0, 0});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) f.at(x, y) = Color{255, 0, 0, 255};
    // Every pixel with any coverage must still be pure red. The transparent green lends nothing,
    // because its premultiplied colour is zero.
    applyBlur(f.image, 1.0f, false);
    for (int x = 0; x < 12; ++x) {
        const Color c = f.at(x, 1);
        if (c.a > 0) {
            EXPECT_GE(c.r, 254) << x;
            EXPECT_EQ(c.g, 0) << x;
        }
    }
    // Column 4 is the first transparent column, and the blur gives it partial alpha.
    EXPECT_LT(f.at(4, 1).a, 255);
    EXPECT_GT(f.at(4, 1).a, 0);
    // Beyond the blur's reach: nothing left, not even the old colour.
    EXPECT_EQ(f.at(11, 1), (Color{0, 0, 0, 0}));
}

TEST(Blur, WrapCarriesTheRightEdgeToTheLeft) {
    auto blurred = [](bool wrap) {
        TestImage f(16, 4, Color{255, 255, 255, 255});
        for (int y = 0; y < 4; ++y) f.at(15, y) = Color{0, 0, 0, 255};
        // Only with wrap can the black right column reach column 0. Clamped, column 0 stays
        // exactly white.
        applyBlur(f.image, 2.0f, wrap);
        return f.at(0, 2);
    };
    EXPECT_LT(blurred(true).r, 250);
    EXPECT_EQ(blurred(false), (Color{255, 255, 255, 255}));
}

TEST(Blur, NothingHappensWhenThereIsNothingToDo) {
    TestImage flat(9, 7, Color{40, 90, 200, 255});
    const std::vector<Color> flatBefore = flat.colors();
    // A flat opaque image stays unchanged at any sigma, even one far larger than the image, so the
    // passes lose nothing to rounding.
    for (float sigma : {0.6f, 3.0f, 100.0f}) blurImage(flat.image, sigma, false);
    EXPECT_EQ(flat.colors(), flatBefore);

    TestImage f = TestImages::noise(9, 7, 3, false, 5);
    const std::vector<Color> before = f.colors();
    // Each call here must leave the pixels bit-identical. That covers sigmas of zero, below zero,
    // NaN or infinite, and pre-sharpen with zero strength, zero radius or NaN strength.
    applyBlur(f.image, 0, true);
    applyBlur(f.image, -2, true);
    applyBlur(f.image, std::nanf(""), true);
    blurImage(f.image, std::nanf(""), true);
    blurImage(f.image, INFINITY, true);
    applyPreSharpen(f.image, 0, 2, true);
    applyPreSharpen(f.image, 1, 0, true);
    applyPreSharpen(f.image, std::nanf(""), 2, true);
    // Calls on a copy labelled Rgb8 and on one claiming a height of 16385 must be no-ops too.
    Image notRgba = f.image;
    notRgba.format = PixelFormat::Rgb8;
    Image tooTall = f.image;
    tooTall.height = 16385;
    for (Image* image : {&notRgba, &tooTall}) {
        applyBlur(*image, 3, false);
        applyPreSharpen(*image, 1, 2, false);
    }
    EXPECT_EQ(f.colors(), before);
}

TEST(Blur, PreSharpenEdges) {
    // A step edge gains a darker and a lighter band; flat parts stay.
    auto changedColumns = [](float radius, int& darkest, int& lightest) {
        TestImage f(40, 3, Color{60, 60, 60, 255});
        for (int y = 0; y < 3; ++y)
            for (int x = 20; x < 40; ++x) f.at(x, y) = Color{180, 180, 180, 255};
        applyPreSharpen(f.image, 1.0f, radius, false);
        int changed = 0;
        darkest = 255;
        lightest = 0;
        for (int x = 0; x < 40; ++x) {
            const Color c = f.at(x, 1);
            EXPECT_EQ(c.a, 255);
            if (c.r != (x < 20 ? 60 : 180)) ++changed;
            darkest = std::min<int>(darkest, c.r);
            lightest = std::max<int>(lightest, c.r);
        }
        EXPECT_EQ(f.at(0, 1).r, 60);
        EXPECT_EQ(f.at(39, 1).r, 180);
        return changed;
    };
    int darkest = 0, lightest = 0;
    const int narrow = changedColumns(0.8f, darkest, lightest);
    EXPECT_LT(darkest, 60);
    EXPECT_GT(lightest, 180);
    const int wide = changedColumns(4.0f, darkest, lightest);
    // A wider radius spreads the halo over more columns.
    EXPECT_GT(wide, narrow);

    // Alpha never changes and transparent pixels are left alone.
    TestImage f = TestImages::noise(20, 20, 11, false, 3);
    const TestImage before = f.clone();
    applyPreSharpen(f.image, 2.0f, 2.0f, true);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(f.at(x, y).a, before.at(x, y).a);
            if (before.at(x, y).a == 0) {
                EXPECT_EQ(f.at(x, y), before.at(x, y));
            }
        }
}

TEST(Blur, SameOutputOnOneAndEightThreads) {
    // Blur then pre-sharpen runs in each edge mode. Eight threads must match one thread exactly,
    // and a second single-thread run checks that the result repeats.
    const TestImage source = TestImages::noise(1100, 1000, 5, false, 11);
    for (bool wrap : {false, true}) {
        auto run = [&](int threads) {
            return colorsAfterStage(source, threads, [&](Image& image) {
                applyBlur(image, 5.0f, wrap);
                applyPreSharpen(image, 1.5f, 2.0f, wrap);
            });
        };
        const std::vector<Color> single = run(1);
        EXPECT_EQ(run(8), single) << wrap;
        EXPECT_EQ(run(1), single) << wrap;
    }
}

}  // namespace
