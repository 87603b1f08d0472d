#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/owned_image.h"
#include "tools/histogram/histogram_panel.h"

namespace {

struct HistogramPixelsCase {
    std::string name;
    int width;
    int height;
    std::vector<Color> pixels;  // repeated to fill the image
    int uniqueColors;
    float medianLuma;
};

OwnedImage histogramFixture(int width, int height, const std::vector<Color>& pixels) {
    OwnedImage image = ImageOps::allocateRgba8(width, height);
    auto* out = static_cast<uint8_t*>(image.image.data);
    for (int i = 0; i < width * height; ++i) {
        const Color& c = pixels[static_cast<size_t>(i) % pixels.size()];
        out[i * 4 + 0] = c.r;
        out[i * 4 + 1] = c.g;
        out[i * 4 + 2] = c.b;
        out[i * 4 + 3] = c.a;
    }
    return image;
}

}  // namespace

TEST(HistogramCompute, CountsMedianAndUniqueColours) {
    const std::vector<HistogramPixelsCase> cases = {
        {"one colour", 4, 5, {{200, 100, 50, 255}}, 1, static_cast<float>(Histogram::luminance(200, 100, 50))},
        {"black and white", 2, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}}, 2, 0.0f},
        {"alpha ignored", 3, 1, {{10, 20, 30, 0}, {10, 20, 30, 255}, {10, 20, 30, 7}}, 1,
         static_cast<float>(Histogram::luminance(10, 20, 30))},
        {"three greys", 3, 1, {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}, 3, 128.0f},
    };
    for (const HistogramPixelsCase& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedImage image = histogramFixture(c.width, c.height, c.pixels);
        HistogramPanel panel;
        Histogram::computeHistogram(panel, image.image);
        ASSERT_TRUE(panel.valid);
        EXPECT_EQ(panel.uniqueColors, c.uniqueColors);
        EXPECT_EQ(panel.pixelCount, c.width * c.height);
        EXPECT_FLOAT_EQ(panel.medianLuma, c.medianLuma);
        uint64_t total = 0;
        for (uint32_t n : panel.lumaBins) total += n;
        EXPECT_EQ(total, static_cast<uint64_t>(c.width * c.height));
    }
}

TEST(HistogramCompute, LuminanceRoundsAndCaps) {
    EXPECT_EQ(Histogram::luminance(0, 0, 0), 0);
    EXPECT_EQ(Histogram::luminance(255, 255, 255), 255);
    EXPECT_EQ(Histogram::luminance(255, 0, 0), 54);   // 54.213 + 0.5
    EXPECT_EQ(Histogram::luminance(0, 255, 0), 182);  // 182.376 + 0.5
    EXPECT_EQ(Histogram::luminance(0, 0, 255), 18);   // 18.411 + 0.5
}

TEST(HistogramCompute, MeansOverAllPixels) {
    OwnedImage image = histogramFixture(2, 1, {{0, 100, 255, 255}, {100, 100, 0, 255}});
    HistogramPanel panel;
    Histogram::computeHistogram(panel, image.image);
    ASSERT_TRUE(panel.valid);
    EXPECT_FLOAT_EQ(panel.meanRed, 50.0f);
    EXPECT_FLOAT_EQ(panel.meanGreen, 100.0f);
    EXPECT_FLOAT_EQ(panel.meanBlue, 127.5f);
}

TEST(HistogramCompute, RefusesWhatIsNotRgba8AndZeroesTheBins) {
    OwnedImage good = histogramFixture(2, 2, {{9, 9, 9, 255}});
    HistogramPanel panel;
    Histogram::computeHistogram(panel, good.image);
    ASSERT_TRUE(panel.valid);
    Image grey = good.image;
    grey.format = PixelFormat::Grayscale;
    Image empty{};
    Image tooWide = good.image;
    tooWide.width = 16385;
    for (const Image* bad : {&grey, &empty, &tooWide}) {
        Histogram::computeHistogram(panel, *bad);
        EXPECT_FALSE(panel.valid);
        EXPECT_EQ(panel.lumaBins[9], 0u);
        EXPECT_EQ(panel.redBins[9], 0u);
    }
}

TEST(HistogramCurve, PeaksAndScales) {
    // A black peak of many pixels: full height at 0, a third at 1 (smoothing
    // spreads 0.25 of it, the 0.75 edge weight keeps bin 0 the top).
    OwnedImage black = histogramFixture(4, 4, {{0, 0, 0, 255}});
    HistogramPanel panel;
    Histogram::computeHistogram(panel, black.image);
    ASSERT_TRUE(panel.valid);
    EXPECT_FLOAT_EQ(panel.redCurve[0], 1.0f);
    EXPECT_NEAR(panel.redCurve[1], 1.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(panel.redCurve[2], 0.0f);

    // A peak inside the range is flat-topped and three bins wide.
    OwnedImage mid = histogramFixture(4, 4, {{100, 100, 100, 255}});
    Histogram::computeHistogram(panel, mid.image);
    EXPECT_FLOAT_EQ(panel.greenCurve[99], 1.0f);
    EXPECT_FLOAT_EQ(panel.greenCurve[100], 1.0f);
    EXPECT_FLOAT_EQ(panel.greenCurve[101], 1.0f);
    EXPECT_FLOAT_EQ(panel.greenCurve[98], 0.0f);

    // Linear heights: smoothed counts over the third-largest smoothed count.
    std::array<uint32_t, 256> bins{};
    bins[10] = 40;
    bins[200] = 8;
    std::array<float, 256> curve{};
    Histogram::histogramCurve(bins, curve, false);
    // smoothed: s[9] = s[11] = 10, s[10] = 20, s[199] = s[201] = 2, s[200] = 4.
    EXPECT_FLOAT_EQ(curve[10], 1.0f);
    EXPECT_FLOAT_EQ(curve[9], 1.0f);
    EXPECT_FLOAT_EQ(curve[200], 0.4f);

    // Everything below 1 after smoothing: the largest is the reference, at least 1.
    std::array<uint32_t, 256> tiny{};
    tiny[50] = 1;
    Histogram::histogramCurve(tiny, curve, false);
    EXPECT_FLOAT_EQ(curve[50], 0.5f);
}

TEST(HistogramCurve, RecomputesOnlyWhenTheKeyMoves) {
    HistogramPanel panel;
    panel.valid = true;
    struct Step {
        int generation, texture, upload;
        bool stale;
    };
    const Step steps[] = {
        {1, 0, 0, true},   // first look
        {1, 0, 0, false},  // same frame again
        {1, 1, 0, true},   // another texture
        {1, 1, 3, true},   // a new upload
        {2, 1, 3, true},   // undo raises the generation
        {2, 1, 3, false},
    };
    for (const Step& step : steps) {
        panel.valid = true;
        EXPECT_EQ(Histogram::noteHistogramInput(panel, step.generation, step.texture, step.upload), step.stale);
        EXPECT_EQ(panel.valid, !step.stale);
    }
}
