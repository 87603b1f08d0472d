/*
 * Exercises makeSeamless in its two working modes and the helpers behind them. blendPixel is
 * checked pixel by pixel. Blend is checked to copy content from half the image away into an edge
 * band whose width comes from the percent setting. Balance is checked to pull opposite edges to a
 * shared value, and its multi-scale helpers buildBalanceLevels and circularBoxMean are checked
 * directly. Further cases pin down percent clamping, the fallback of unknown modes, images the
 * stage refuses, transparent pixels and results that do not depend on thread count.
 */
#include "core/seamless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/stage_fixtures.h"

namespace {

constexpr SeamlessMode Off = SeamlessMode::Off, Blend = SeamlessMode::Blend, Balance = SeamlessMode::Balance;
constexpr SeamlessAxis BothAxes = SeamlessAxis::Both, XOnly = SeamlessAxis::X, YOnly = SeamlessAxis::Y;

TEST(Seamless, BlendPixelCases) {
    // Each case holds the pixel's own colour, its partner's colour, the weight a given to own out
    // of 256, and the expected result.
    struct Case { Color own, other; int a; Color out; };
    // The expected values follow own*a/256 + other*(256-a)/256, rounded. At a=128, red 200 gives
    // 100 and blue 100 gives 50; at a=255, 200*255/256 = 199.2 gives 199. In the last case colour
    // is also weighted by alpha: red 100*100/(100+200) = 33, blue 200*200/300 = 133, and alpha
    // (100+200)/2 = 150.
    const Case cases[] = {
        {{200, 0, 0, 255}, {0, 0, 100, 255}, 0, {0, 0, 100, 255}},
        {{200, 0, 0, 255}, {0, 0, 100, 255}, 128, {100, 0, 50, 255}},
        {{200, 0, 0, 255}, {0, 0, 100, 255}, 255, {199, 0, 0, 255}},
        {{9, 8, 7, 0}, {1, 2, 3, 0}, 100, {9, 8, 7, 0}},
        // A transparent pixel lends no colour, only its lack of alpha.
        {{9, 8, 7, 0}, {100, 150, 200, 255}, 128, {100, 150, 200, 128}},
        {{100, 150, 200, 255}, {9, 8, 7, 0}, 64, {100, 150, 200, 64}},
        {{100, 0, 0, 100}, {0, 0, 200, 200}, 128, {33, 0, 133, 150}},
    };
    for (const Case& c : cases) {
        const uint8_t own[4] = {c.own.r, c.own.g, c.own.b, c.own.a};
        const uint8_t other[4] = {c.other.r, c.other.g, c.other.b, c.other.a};
        uint8_t out[4];
        Seamless::blendPixel(own, other, c.a, out);
        EXPECT_EQ((Color{out[0], out[1], out[2], out[3]}), c.out) << c.a;
    }
}

TEST(Seamless, BlendTakesTheContentHalfAPeriodAway) {
    const TestImage source = TestImages::noise(10, 8, 1);
    TestImage x = source.clone();
    // 20 percent of a 10-pixel row gives a band of 2 at each edge. Column 0 then holds source
    // column 5 and column 9 holds column 4, each 5 columns (half the width) away with wrap-round.
    makeSeamless(x.image, Blend, 20, XOnly);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(x.at(0, y), source.at(5, y)) << y;
        EXPECT_EQ(x.at(9, y), source.at(4, y)) << y;
        EXPECT_EQ(x.at(2, y), source.at(2, y)) << y;  // band of 2: weight 256 from distance 2
    }
    TestImage y = source.clone();
    // With 8 rows, row 0 takes row 4 and row 7 takes row 3, again half the height away.
    makeSeamless(y.image, Blend, 20, YOnly);
    for (int col = 0; col < 10; ++col) {
        EXPECT_EQ(y.at(col, 0), source.at(col, 4)) << col;
        EXPECT_EQ(y.at(col, 7), source.at(col, 3)) << col;
    }

    // On a 3-pixel row the band is 1: both outer pixels take their partner.
    TestImage three(3, 1, {Color{10, 0, 0, 255}, Color{20, 0, 0, 255}, Color{30, 0, 0, 255}});
    // 50 percent of 3 pixels gives the band of 1 with an offset of 1, so pixel 0 reads pixel 1,
    // pixel 2 reads pixel 0 (2 + 1 wraps to 0), and the middle pixel keeps 20. The single row has
    // no Y seam to join.
    makeSeamless(three.image, Blend, 50, BothAxes);
    EXPECT_EQ(three.at(0, 0).r, 20);
    EXPECT_EQ(three.at(1, 0).r, 20);
    EXPECT_EQ(three.at(2, 0).r, 10);
}

TEST(Seamless, SettingsAtAndBeyondTheirLimits) {
    const TestImage source = TestImages::noise(100, 60, 2, false, 9);
    // Each run works on a clone, so the shared source stays intact for later comparisons.
    auto run = [&](SeamlessMode mode, int percent, SeamlessAxis axis, const TestImage& from) {
        TestImage f = from.clone();
        makeSeamless(f.image, mode, percent, axis);
        return f.colors();
    };
    // A percent of 0 behaves as 1 and 80 behaves as 50, so the band width has a floor and a
    // ceiling. 10 and 30 differ, which shows that the width matters between those limits.
    EXPECT_EQ(run(Blend, 0, BothAxes, source), run(Blend, 1, BothAxes, source));
    EXPECT_EQ(run(Blend, 80, BothAxes, source), run(Blend, 50, BothAxes, source));
    EXPECT_NE(run(Blend, 10, BothAxes, source), run(Blend, 30, BothAxes, source));
    // Balance ignores the width; every non-zero mode but Blend is Balance.
    EXPECT_EQ(run(Balance, 5, BothAxes, source), run(Balance, 45, BothAxes, source));
    // 7 is not a declared mode, yet it gives the same pixels as Balance.
    EXPECT_EQ(run(SeamlessMode(7), 25, BothAxes, source), run(Balance, 25, BothAxes, source));
    EXPECT_EQ(run(Off, 25, BothAxes, source), source.colors());

    // A 1-pixel-wide image has no X seam to join.
    const TestImage column = TestImages::noise(1, 9, 3);
    EXPECT_EQ(run(Blend, 30, XOnly, column), column.colors());
    EXPECT_EQ(run(Balance, 30, XOnly, column), column.colors());
    // On a 1-pixel-wide column, Both does only the Y join, and that join does change pixels.
    EXPECT_EQ(run(Blend, 30, BothAxes, column), run(Blend, 30, YOnly, column));
    EXPECT_NE(run(Blend, 30, BothAxes, column), column.colors());

    // Each image below is pointed at untouched's pixel buffer, so any write by the stage would
    // show in untouched. One claims three-channel pixels and the other a width of 16385; both must
    // be refused.
    Image notRgba = source.image;
    notRgba.format = PixelFormat::Rgb8;
    Image tooWide = source.image;
    tooWide.width = 16385;
    tooWide.height = 1;
    TestImage untouched = source.clone();
    for (Image image : {notRgba, tooWide}) {
        image.data = untouched.image.data;
        makeSeamless(image, Blend, 25, BothAxes);
        makeSeamless(image, Balance, 25, BothAxes);
    }
    EXPECT_EQ(untouched.colors(), source.colors());
}

TEST(Seamless, BalanceLevelsAddUpToTheDifferences) {
    const int count = 37;
    std::vector<float> d(size_t(count) * 3);
    // 37 samples of three floats each, spread over -150..150 by a multiplicative hash so that
    // neighbouring values differ.
    for (size_t i = 0; i < d.size(); ++i) d[i] = float((i * 7919) % 301) - 150.0f;
    const std::vector<Seamless::BalanceLevel> levels = Seamless::buildBalanceLevels(d, count, 70);
    ASSERT_EQ(levels.size(), 6u);
    // Level sizes double from 2 until the last one, which is 35 for these arguments.
    const int sizes[] = {2, 4, 8, 16, 32, 35};
    for (size_t l = 0; l < levels.size(); ++l) {
        EXPECT_EQ(levels[l].size, sizes[l]);
        ASSERT_EQ(levels[l].weights.size(), size_t(sizes[l]));
        EXPECT_FLOAT_EQ(levels[l].weights[0], 0.5f);
        // For example, size 2 gives 0.5 * 0.5^2 = 0.125 and size 4 gives 0.5 * 0.75^2 = 0.28125.
        EXPECT_FLOAT_EQ(levels[l].weights[1], 0.5f * std::pow(1.0f - 1.0f / float(sizes[l]), 2.0f));
    }
    // The levels summed per element must give back the input differences within 1e-3, so splitting
    // into levels loses nothing.
    for (size_t i = 0; i < d.size(); ++i) {
        float sum = 0;
        for (const auto& level : levels) sum += level.values[i];
        EXPECT_NEAR(sum, d[i], 1e-3f) << i;
    }
    // Radius is limited so the window never covers a sample twice.
    const std::vector<float> mean = Seamless::circularBoxMean({3, 0, 0, 6, 0, 0, 9, 0, 0}, 3, 5);
    // A radius of 5 on 3 samples would count samples more than once. Once the radius is limited,
    // each window holds each sample once, so the first channel of every sample averages (3 + 6 +
    // 9) / 3 = 6.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(mean[size_t(i) * 3], 6.0f);
}

TEST(Seamless, BalanceMakesTheEdgesMeet) {
    // Left column 40, right column 200, a ramp in between, constant down the rows.
    TestImage f(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) f.at(x, y) = Color{uint8_t(40 + x * 160 / 15), 90, uint8_t(200 - x * 10), 255};
    // Balance brings the left and right columns to their midpoint, (40 + 200) / 2 = 120 for red.
    // Green has no edge difference and must stay 90, and blue only has to agree within 1.
    makeSeamless(f.image, Balance, 25, XOnly);
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(f.at(0, y).r, 120) << y;
        EXPECT_EQ(f.at(15, y).r, 120) << y;
        EXPECT_EQ(f.at(0, y).g, 90) << y;
        EXPECT_NEAR(f.at(0, y).b, f.at(15, y).b, 1) << y;
    }

    // Top and bottom rows of a vertical ramp meet likewise.
    TestImage g(9, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 9; ++x) g.at(x, y) = Color{uint8_t(y * 10), uint8_t(x * 20), 0, 255};
    makeSeamless(g.image, Balance, 25, YOnly);
    for (int x = 0; x < 9; ++x) {
        EXPECT_NEAR(g.at(x, 0).r, g.at(x, 19).r, 1) << x;
        EXPECT_EQ(g.at(x, 0).g, x * 20) << x;
    }
}

TEST(Seamless, BalanceLeavesTransparentPixelsAlone) {
    TestImage f(12, 6, Color{50, 50, 50, 255});
    for (int y = 0; y < 6; ++y) f.at(11, y) = Color{250, 250, 250, 255};
    // Row 2's left edge is transparent: it gives no difference of its own and
    // is never changed; its neighbours' differences still spread into the row.
    f.at(0, 2) = Color{1, 2, 3, 0};
    f.at(5, 4) = Color{7, 8, 9, 0};
    // Row 0's edges are 50 and 250, and both must land on their midpoint, 150. The two transparent
    // pixels must keep every channel, alpha 0 included.
    makeSeamless(f.image, Balance, 25, BothAxes);
    EXPECT_EQ(f.at(0, 2), (Color{1, 2, 3, 0}));
    EXPECT_EQ(f.at(5, 4), (Color{7, 8, 9, 0}));
    EXPECT_EQ(f.at(0, 0).r, 150);
    EXPECT_EQ(f.at(11, 0).r, 150);
}

TEST(Seamless, SameOutputOnOneAndEightThreads) {
    // Large enough that every pass, band passes included, splits its rows.
    const TestImage source = TestImages::noise(2048, 1024, 6, false, 13);
    for (SeamlessMode mode : {Blend, Balance}) {
        auto run = [&](int threads) {
            return colorsAfterStage(source, threads, [&](Image& image) { makeSeamless(image, mode, 25, BothAxes); });
        };
        const std::vector<Color> single = run(1);
        // The result must differ from the source, so that equal outputs below are not equal merely
        // because nothing ran.
        EXPECT_NE(single, source.colors());
        EXPECT_EQ(run(8), single) << int(mode);
        // A second single-thread run must match as well, so the output is also the same from one
        // run to the next.
        EXPECT_EQ(run(1), single) << int(mode);
    }
}

}  // namespace
