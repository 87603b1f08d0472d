/*
 * Tests the histogram code on small RGBA8 images built in memory, with one test that also uses
 * processImage on a larger one. The checks cover colour counts, median luma, bin totals, channel
 * means, rejected inputs, curve smoothing and scaling, and the recompute key. computeHistogram
 * fills a HistogramPanel that a later call reuses, and that call must reset it. The last test
 * counts colours independently with ImageMagick's identify on a PNG written from the same pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/process_image.h"
#include "io/png_encoder.h"
#include "platform/owned_image.h"
#include "support/external_tool.h"
#include "support/temp_folder.h"
#include "tools/histogram/histogram_panel.h"

namespace {

// One table row: an image whose pixels cycle through `pixels`, with the unique colour count and
// median luma it must produce.
struct HistogramPixelsCase {
    std::string name;
    int width;
    int height;
    std::vector<Color> pixels;  // repeated to fill the image
    int uniqueColors;
    float medianLuma;
};

// Writes row-major RGBA8, four bytes per pixel, and pixel i takes pixels[i % size]. For example,
// two colours on a 3 x 1 image give c0, c1, c0. `pixels` must not be empty, because the modulo
// would divide by zero.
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
    // In "black and white" the median of 0 and 255 is expected to be 0, so with an even count the
    // lower middle value wins. In "alpha ignored", colours that differ only in alpha count as one.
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
        // Every pixel falls into exactly one luma bin, so the bins must add up to width * height.
        uint64_t total = 0;
        for (uint32_t n : panel.lumaBins) total += n;
        EXPECT_EQ(total, static_cast<uint64_t>(c.width * c.height));
    }
}

TEST(HistogramCompute, LuminanceRoundsAndCaps) {
    // The commented values equal 255 times the weights 0.2126, 0.7152 and 0.0722, rounded by
    // adding 0.5 and truncating; white must still come out at 255.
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
    // These are plain averages over both pixels: red (0 + 100) / 2 = 50 and blue (255 + 0) / 2 =
    // 127.5, with no weighting by alpha.
    EXPECT_FLOAT_EQ(panel.meanRed, 50.0f);
    EXPECT_FLOAT_EQ(panel.meanGreen, 100.0f);
    EXPECT_FLOAT_EQ(panel.meanBlue, 127.5f);
}

TEST(HistogramCompute, RefusesWhatIsNotRgba8AndZeroesTheBins) {
    OwnedImage good = histogramFixture(2, 2, {{9, 9, 9, 255}});
    HistogramPanel panel;
    Histogram::computeHistogram(panel, good.image);
    ASSERT_TRUE(panel.valid);
    // Each bad image is a copy of the good one with one thing changed: Grayscale format, a default
    // Image, or a width one past 16384.
    Image grey = good.image;
    grey.format = PixelFormat::Grayscale;
    Image empty{};
    Image tooWide = good.image;
    tooWide.width = 16385;
    for (const Image* bad : {&grey, &empty, &tooWide}) {
        Histogram::computeHistogram(panel, *bad);
        EXPECT_FALSE(panel.valid);
        // The good grey image put all four pixels into bin 9, so a zero there shows the bins were
        // cleared and not just left as they were.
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
    // The 16 pixels at 100 smooth to 4, 8, 4; the third-largest smoothed value, 4, is the
    // reference, so all three bins reach 1 once capped.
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
    // Reference: the third-largest of 20, 10, 10, 10... is 10, so 20 caps at 1, 10 gives 1 and 4
    // gives 0.4.
    EXPECT_FLOAT_EQ(curve[9], 1.0f);
    EXPECT_FLOAT_EQ(curve[200], 0.4f);

    // Everything below 1 after smoothing: the largest is the reference, at least 1.
    std::array<uint32_t, 256> tiny{};
    tiny[50] = 1;
    Histogram::histogramCurve(tiny, curve, false);
    // Bin 50 smooths to 0.5, which is divided by a reference raised to 1.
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
        // valid is set again before each step, so each expectation sees only that call: a changed
        // key reports stale and clears valid, and an unchanged key leaves it set.
        panel.valid = true;
        EXPECT_EQ(Histogram::noteHistogramInput(panel, step.generation, step.texture, step.upload), step.stale);
        EXPECT_EQ(panel.valid, !step.stale);
    }
}

// The unique-colour count of a processed picture agrees with an independent
// reader's: ImageMagick counting the colours of the same pixels written as PNG.
TEST(HistogramCompute, UniqueColoursAgreeWithImageMagick) {
    // The test is skipped rather than failed when identify is not on the PATH.
    if (!TestSupport::toolAvailable("identify")) GTEST_SKIP() << "no ImageMagick";
    // A photo-like gradient with noise, reduced to 4-pixel cells and 24 colours.
    OwnedImage photo = ImageOps::allocateRgba8(96, 64);
    auto* p = static_cast<uint8_t*>(photo.image.data);
    uint32_t seed = 12345;
    for (int i = 0; i < 96 * 64; ++i) {
        // A fixed linear congruential step makes the noise the same on every run. The top bits add
        // 0..15 to red and green and 0..31 to blue, so no channel goes past 255.
        seed = seed * 1664525u + 1013904223u;
        const int x = i % 96, y = i / 96;
        p[i * 4 + 0] = uint8_t(x * 2 + (seed >> 28));
        p[i * 4 + 1] = uint8_t(y * 3 + (seed >> 27 & 15));
        p[i * 4 + 2] = uint8_t((x + y) + (seed >> 26 & 31));
        p[i * 4 + 3] = 255;
    }
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "24 colours" : "cells only");
        ProcessingSettings settings;
        settings.pixelSize = 4;
        settings.limitColorsEnabled = limited;
        settings.limitColors = 24;
        const ProcessOutput result = processImage(photo.image, settings);
        ASSERT_NE(result.expanded.image.data, nullptr);
        TestSupport::TempFolder folder;
        const std::filesystem::path file = folder / "processed.png";
        const std::vector<uint8_t> png = encodePngRgba(result.expanded.image);
        TestSupport::writeBytes(file, std::string(png.begin(), png.end()));
        std::string counted;
        // identify's %k prints the number of distinct colours, and stoi reads that number. The
        // single quotes keep the path as one argument.
        ASSERT_EQ(TestSupport::runCommand("identify -format %k '" + file.string() + "'", &counted), 0) << counted;

        HistogramPanel panel;
        Histogram::computeHistogram(panel, result.expanded.image);
        // Both counts come from result.expanded, the same image that was encoded to the PNG.
        EXPECT_EQ(panel.uniqueColors, std::stoi(counted));
        if (limited) EXPECT_LE(panel.uniqueColors, 24);
    }
}
