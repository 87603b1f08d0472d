#include "core/pixel_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/image_resize.h"
#include "core/process_image.h"
#include "doc/looks.h"
#include "support/test_images.h"

namespace {

constexpr Color dark{20, 24, 30, 255};
constexpr Color light{230, 220, 200, 255};

// Cells of cellW x cellH whose colour alternates; the first boundary sits
// after `lead` pixels (lead 0: at cellW).
TestImage checker(int size, int cellW, int cellH, int leadX = 0, int leadY = 0) {
    return TestImages::fromFunction(size, size, [=](int x, int y) {
        const int cx = (x + cellW - leadX) / cellW;
        const int cy = (y + cellH - leadY) / cellH;
        return ((cx + cy) & 1) ? light : dark;
    });
}

Color greyLevel(int v) { return Color{uint8_t(v), uint8_t(v), uint8_t(v), 255}; }

struct GridCase {
    std::string name;
    std::function<TestImage()> make;
    bool found;
    int cellW = 1, cellH = 1, offX = 0, offY = 0;
};

}  // namespace

TEST(PixelGrid, DetectionTable) {
    const std::vector<GridCase> cases = {
        {"64 checker of 4x4", [] { return checker(64, 4, 4); }, true, 4, 4, 0, 0},
        {"boundaries after columns 0, 4, 8", [] { return checker(64, 4, 4, 1, 1); }, true, 4, 4, 3, 3},
        {"4-px vertical stripes",
         [] { return TestImages::fromFunction(64, 64, [](int x, int) { return (x / 4) % 2 ? light : dark; }); }, true, 4, 4, 0,
         0},
        {"4-px horizontal stripes",
         [] { return TestImages::fromFunction(64, 64, [](int, int y) { return (y / 4) % 2 ? light : dark; }); }, true, 4, 4, 0,
         0},
        {"8x8 checker at offset 0", [] { return checker(96, 8, 8); }, true, 8, 8, 0, 0},
        {"6x3 cells", [] { return checker(96, 6, 3); }, true, 6, 3, 0, 0},
        {"flat image", [] { return TestImages::solid(64, 64, light); }, false},
        {"one-pixel vertical line",
         [] { return TestImages::fromFunction(64, 64, [](int x, int) { return x == 20 ? dark : light; }); }, false},
        // Each 6-px cell is a ramp that then drops back: the drops fold into a
        // clear period, but a cell shifted by half is just as uniform.
        {"sawtooth ramps", [] { return TestImages::fromFunction(72, 72, [](int x, int) { return greyLevel((x % 6) * 28); }); }, false},
        // Faint 8-px stripes at offset 0: the lines are too weak for a grid of
        // that size; the same stripes moved by one pixel pass.
        {"faint 8-px stripes at offset 0",
         [] { return TestImages::fromFunction(64, 64, [](int x, int) { return greyLevel(100 + ((x / 8) % 2) * 6); }); }, false},
        {"faint 8-px stripes at offset 7",
         [] { return TestImages::fromFunction(64, 64, [](int x, int) { return greyLevel(100 + (((x + 7) / 8) % 2) * 6); }); }, true,
         8, 8, 7, 0},
        {"too narrow", [] { return checker(5, 2, 2); }, false},
        {"5 x 100",
         [] { return TestImages::fromFunction(5, 100, [](int x, int y) { return ((x / 2 + y / 2) & 1) ? light : dark; }); },
         false},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TestImage image = c.make();
        const PixelGridResult r = detectPixelGrid(image.image);
        EXPECT_EQ(r.found, c.found);
        if (!c.found) {
            EXPECT_EQ(r.cellWidth, 1);
            EXPECT_EQ(r.cellHeight, 1);
            EXPECT_EQ(r.confidence, 0.0f);
            continue;
        }
        EXPECT_EQ(r.cellWidth, c.cellW);
        EXPECT_EQ(r.cellHeight, c.cellH);
        EXPECT_EQ(r.offsetX, c.offX);
        EXPECT_EQ(r.offsetY, c.offY);
        EXPECT_GT(r.confidence, 0.0f);
        EXPECT_LE(r.confidence, 1.0f);
    }
}

TEST(PixelGrid, CleanCheckerHasFullConfidence) {
    const TestImage image = checker(64, 4, 4);
    EXPECT_EQ(detectPixelGrid(image.image).confidence, 1.0f);
}

TEST(PixelGrid, RefusesImagesWithoutRgba8Pixels) {
    Image none{};
    none.width = 64;
    none.height = 64;
    none.format = PixelFormat::Rgba8;
    none.mipmaps = 1;
    EXPECT_FALSE(detectPixelGrid(none).found);

    TestImage rgb = checker(64, 4, 4);
    ImageOps::convert(rgb.image, PixelFormat::Rgb8);
    ASSERT_EQ(rgb.image.format, PixelFormat::Rgb8);
    EXPECT_FALSE(detectPixelGrid(rgb.image).found);
}

TEST(PixelGrid, EdgeStrengthWithAlpha) {
    struct Case {
        Color p, q;
        int strength;
    };
    const Case cases[] = {
        {{10, 20, 30, 255}, {13, 16, 30, 255}, 7},
        {{0, 0, 0, 255}, {255, 255, 255, 255}, 765},
        {{0, 0, 0, 255}, {0, 0, 0, 127}, 255},       // opaque next to transparent
        {{0, 0, 0, 128}, {0, 0, 0, 0}, 255},         // 128 counts as opaque
        {{255, 0, 0, 100}, {0, 255, 255, 0}, 0},     // both transparent
        {{255, 0, 0, 128}, {0, 255, 255, 255}, 765}, // both opaque
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelGrid::edgeStrength(&c.p.r, &c.q.r), c.strength);
        EXPECT_EQ(PixelGrid::edgeStrength(&c.q.r, &c.p.r), c.strength);
    }
}

TEST(PixelGrid, TransparentCellsMakeEdges) {
    // Opaque and transparent 4-px cells: the colour under the transparent
    // ones varies pixel by pixel, but only the alpha boundary counts.
    const TestImage image = TestImages::fromFunction(64, 64, [](int x, int y) {
        const bool opaque = ((x / 4 + y / 4) & 1) != 0;
        if (!opaque) return Color{uint8_t(x * 4), uint8_t(y * 4), 9, 0};
        return (x / 4) % 2 ? Color{200, 40, 40, 255} : Color{40, 40, 200, 255};
    });
    const PixelGridResult r = detectPixelGrid(image.image);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.cellWidth, 4);
    EXPECT_EQ(r.cellHeight, 4);
}

TEST(PixelGrid, ThresholdIsFourTimesTheLowerQuartile) {
    // Every horizontal step is 30, so the lower quartile is 30.
    const TestImage steps = TestImages::fromFunction(40, 9, [](int x, int) { return greyLevel((x * 10) % 250); });
    const int32_t t = PixelGrid::gridEdgeThreshold(static_cast<const uint8_t*>(steps.image.data), 40, 9, 1);
    EXPECT_GE(t, 18);
    const TestImage flat = TestImages::solid(40, 9, light);
    EXPECT_EQ(PixelGrid::gridEdgeThreshold(static_cast<const uint8_t*>(flat.image.data), 40, 9, 1), 18);
    const TestImage ramp = TestImages::fromFunction(40, 9, [](int x, int) { return greyLevel(x * 10); });
    EXPECT_EQ(PixelGrid::gridEdgeThreshold(static_cast<const uint8_t*>(ramp.image.data), 40, 9, 1), 120);
    // One pixel wide: no pairs at all.
    EXPECT_EQ(PixelGrid::gridEdgeThreshold(static_cast<const uint8_t*>(ramp.image.data), 1, 9, 1), 18);
}

TEST(PixelGrid, SamplingStride) {
    EXPECT_EQ(PixelGrid::samplingStride(1000, 1000), 1);
    EXPECT_EQ(PixelGrid::samplingStride(1000, 1001), 2);
    EXPECT_EQ(PixelGrid::samplingStride(16384, 4096), 68);
}

TEST(PixelGrid, ProfilePeriods) {
    auto peaks = [](int n, int period, int first) {
        std::vector<float> p(size_t(n), 0.0f);
        for (int i = first; i < n; i += period) p[size_t(i)] = 128.0f;
        return p;
    };
    {
        // Peaks at 3, 7, 11, ...: boundaries after columns 3, 7, ... (offset 0).
        const ProfilePeriod r = PixelGrid::findProfilePeriod(peaks(64, 4, 3));
        EXPECT_TRUE(r.found);
        EXPECT_EQ(r.period, 4);
        EXPECT_EQ(r.offset, 0);
        EXPECT_FLOAT_EQ(r.score, 1.0f);
    }
    {
        const ProfilePeriod r = PixelGrid::findProfilePeriod(peaks(64, 5, 1));
        EXPECT_TRUE(r.found);
        EXPECT_EQ(r.period, 5);
        EXPECT_EQ(r.offset, 3);  // boundaries at x = 2 (mod 5)
    }
    {
        // A period of 20 cannot be tried on 40 entries (at most 13).
        const ProfilePeriod r = PixelGrid::findProfilePeriod(peaks(40, 20, 19));
        EXPECT_LE(r.period, 13);
    }
    {
        // Two peaks only: a period is chosen but the profile is not found.
        std::vector<float> p(64, 0.0f);
        p[19] = p[20] = 100.0f;
        const ProfilePeriod r = PixelGrid::findProfilePeriod(p);
        EXPECT_FALSE(r.found);
    }
    {
        const ProfilePeriod empty = PixelGrid::findProfilePeriod({});
        EXPECT_FALSE(empty.found);
        EXPECT_EQ(empty.period, 1);
        const ProfilePeriod zeros = PixelGrid::findProfilePeriod(std::vector<float>(50, 0.0f));
        EXPECT_FALSE(zeros.found);
        EXPECT_EQ(zeros.total, 0.0f);
    }
    {
        // Evenly spread energy has no period.
        const ProfilePeriod r = PixelGrid::findProfilePeriod(std::vector<float>(60, 5.0f));
        EXPECT_FALSE(r.found);
        EXPECT_FLOAT_EQ(r.total, 300.0f);
    }
}

TEST(PixelGrid, SmallImagesNeverGetLargePeriods) {
    // 20-px cells on a 40 x 40 image: whatever is found stays at most 13.
    const TestImage image = checker(40, 20, 20);
    const PixelGridResult r = detectPixelGrid(image.image);
    if (r.found) {
        EXPECT_LE(r.cellWidth, 13);
        EXPECT_LE(r.cellHeight, 13);
    }
}

TEST(PixelGrid, CellDeviationAndLineStrength) {
    const TestImage image = checker(16, 4, 4);
    const auto* px = static_cast<const uint8_t*>(image.image.data);
    EXPECT_EQ(PixelGrid::cellColorDeviation(px, 16, 16, 4, 4, 0, 0), 0.0);
    // Shifted by two: each cell is half dark, half light.
    const double half = (230 - 20 + 220 - 24 + 200 - 30) / 2.0;
    EXPECT_NEAR(PixelGrid::cellColorDeviation(px, 16, 16, 4, 4, 2, 2), half, 1.0);

    // Transparent pixels are not measured; a fully transparent image gives 0.
    const TestImage clear = TestImages::solid(16, 16, Color{9, 9, 9, 0});
    EXPECT_EQ(PixelGrid::cellColorDeviation(static_cast<const uint8_t*>(clear.image.data), 16, 16, 4, 4, 0, 0), 0.0);

    ProfilePeriod four;
    four.period = 4;
    const double lines = PixelGrid::gridLineStrength(px, 16, 16, four, four);
    EXPECT_DOUBLE_EQ(lines, 210 + 196 + 170);
    ProfilePeriod shifted = four;
    shifted.offset = 2;
    EXPECT_EQ(PixelGrid::gridLineStrength(px, 16, 16, shifted, shifted), 0.0);
}

// Crops `big`, an image upscaled by `factor`, so that its grid starts
// mid-cell, and expects the grid found again with the matching offsets (and,
// when `minConfidence` is above 0, a confidence above it).
void expectGridAfterCrop(const TestImage& big, int factor, int cropX, int cropY, float minConfidence = 0.0f) {
    const TestImage cropped = TestImages::fromFunction(big.width() - cropX, big.height() - cropY,
                                             [&](int x, int y) { return big.at(x + cropX, y + cropY); });
    const PixelGridResult r = detectPixelGrid(cropped.image);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.cellWidth, factor);
    EXPECT_EQ(r.cellHeight, factor);
    // Cropping c pixels puts the old boundaries at x = -c (mod f).
    EXPECT_EQ(r.offsetX, cropX % factor);
    EXPECT_EQ(r.offsetY, cropY % factor);
    if (minConfidence > 0.0f) EXPECT_GT(r.confidence, minConfidence);
}

// Hand-made pixel art: a seeded picture of 24 x 20 cells in eight colours,
// upscaled by nearest neighbour and cropped so the grid starts mid-cell.
TEST(PixelGrid, UpscaledPixelArtAtEveryFactorAndOffset) {
    const Color paletteColors[8] = {{20, 12, 28, 255},  {68, 36, 52, 255},   {48, 52, 109, 255},
                                    {78, 74, 78, 255},  {133, 76, 48, 255},  {52, 101, 36, 255},
                                    {208, 70, 72, 255}, {218, 212, 94, 255}};
    uint32_t state = 7u;
    const TestImage art = TestImages::fromFunction(24, 20, [&](int, int) {
        state = state * 1664525u + 1013904223u;
        return paletteColors[(state >> 24) & 7];
    });
    for (int factor = 2; factor <= 8; ++factor) {
        TestImage big(upscaleInteger(art.image, factor));
        ASSERT_FALSE(big.empty());
        for (int cropX : {0, 1, factor - 1}) {
            for (int cropY : {0, factor / 2}) {
                SCOPED_TRACE("factor " + std::to_string(factor) + " crop " + std::to_string(cropX) + "," +
                             std::to_string(cropY));
                expectGridAfterCrop(big, factor, cropX, cropY);
            }
        }
    }
}

// Pixel art from our own pipeline: era looks of a busy picture, one pixel
// per cell, upscaled by 2..8 and cropped so the grid starts mid-cell.
TEST(PixelGrid, UpscaledPipelineOutput) {
    const TestImage photo = TestImages::photoLike(120, 90, 11);
    for (int era : {0, 2, 3}) {
        ProcessingSettings settings = makeEraLook(EraLook(era), nullptr).settings;
        settings.pixelSize = 3;
        const ProcessOutput out = processImage(photo.image, settings);
        ASSERT_FALSE(out.cells.empty());
        for (int factor = 2; factor <= 8; ++factor) {
            TestImage big(upscaleInteger(out.cells.image, factor));
            ASSERT_FALSE(big.empty());
            for (int crop : {0, factor / 2 + 1}) {
                SCOPED_TRACE("era " + std::to_string(era) + " factor " + std::to_string(factor) + " crop " +
                             std::to_string(crop));
                expectGridAfterCrop(big, factor, crop, crop, 0.3f);
            }
        }
    }
}

// The detected offsets are in the form the grid settings take: processing
// with the detected grid reproduces the pipeline's own grid.
TEST(PixelGrid, OffsetsMatchTheGridSettings) {
    const TestImage photo = TestImages::photoLike(150, 100, 5);
    for (int offset : {0, 1, 2, 4}) {
        SCOPED_TRACE(offset);
        ProcessingSettings settings = makeEraLook(EraLook::Ps1Horror, nullptr).settings;
        settings.pixelSize = 5;
        settings.gridOffsetX = offset;
        settings.gridOffsetY = (offset + 3) % 5;
        const ProcessOutput out = processImage(photo.image, settings);
        ASSERT_FALSE(out.expanded.empty());
        const PixelGridResult r = detectPixelGrid(out.expanded.image);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.cellWidth, 5);
        EXPECT_EQ(r.cellHeight, 5);
        EXPECT_EQ(r.offsetX, settings.gridOffsetX);
        EXPECT_EQ(r.offsetY, settings.gridOffsetY);
    }
}
