/*
 * Checks warpQuad, which resamples a source quadrilateral onto a fixed-size RGBA output with a
 * nearest, bilinear or bicubic filter. warpSamplesPerAxis picks how many supersamples to take per
 * output pixel from the source-to-output size ratio. Transparent pixels contribute coverage but no
 * colour. Refused inputs and a pre-set cancel flag both give an empty image with Unknown format.
 * The Rip source edit clamps its corners to the image before warping.
 */
#include "core/warp_quad.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/source_transforms.h"
#include "support/test_images.h"
#include "support/thread_count.h"

namespace {

// Corners run top-left, top-right, bottom-right, bottom-left, with all x values first and then all
// y values.
QuadCorners wholeImage(int w, int h) { return QuadCorners{{0.0, double(w), double(w), 0.0}, {0.0, 0.0, double(h), double(h)}}; }

TEST(WarpQuad, NearestOntoSameSizeIsIdentity) {
    const TestImage source = TestImages::pattern(37, 23, true);
    // Mapping the whole image onto the same size with nearest sampling must reproduce every pixel,
    // as one Rgba8 level.
    const TestImage out(warpQuad(source.image, wholeImage(37, 23), 37, 23, WarpFilter::Nearest));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.image.format, PixelFormat::Rgba8);
    EXPECT_EQ(out.image.mipmaps, 1);
    EXPECT_EQ(out.colors(), source.colors());
}

TEST(WarpQuad, SupersamplingFollowsSourcePixelsPerOutputPixel) {
    struct Case {
        const char* name;
        int outW, outH;
        WarpFilter filter;
        int expectX, expectY;
    };
    // Supersamples per axis are the source pixels per output pixel, capped at 4, and never below
    // 1. For example 100/50 gives 2 and 100/10 = 10 is capped to 4. In the per-axis case 100/100
    // gives 1 and 80/20 gives 4. Nearest always takes 1.
    const Case cases[] = {
        {"half size bilinear", 50, 40, WarpFilter::Bilinear, 2, 2},
        {"tenth size capped at 4", 10, 8, WarpFilter::Bicubic, 4, 4},
        {"same size", 100, 80, WarpFilter::Bicubic, 1, 1},
        {"enlarged", 300, 300, WarpFilter::Bilinear, 1, 1},
        {"nearest never supersamples", 10, 8, WarpFilter::Nearest, 1, 1},
        {"per axis", 100, 20, WarpFilter::Bilinear, 1, 4},
    };
    for (const Case& c : cases) {
        const WarpSamples s = warpSamplesPerAxis(wholeImage(100, 80), c.outW, c.outH, c.filter);
        EXPECT_EQ(s.x, c.expectX) << c.name;
        EXPECT_EQ(s.y, c.expectY) << c.name;
    }
}

TEST(WarpQuad, HalfSizeAveragesTwoByTwoBlocks) {
    TestImage source(4, 2);
    const uint8_t values[4] = {0, 40, 200, 120};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) source.at(x, y) = Color{values[x], uint8_t(y * 100), 0, 255};
    const TestImage out(warpQuad(source.image, wholeImage(4, 2), 2, 1, WarpFilter::Bilinear));
    ASSERT_FALSE(out.empty());
    // Each output pixel averages a 2 x 2 block: red (0 + 40)/2 = 20 and (200 + 120)/2 = 160, green
    // (0 + 100)/2 = 50.
    EXPECT_EQ(out.at(0, 0), (Color{20, 50, 0, 255}));
    EXPECT_EQ(out.at(1, 0), (Color{160, 50, 0, 255}));
}

TEST(WarpQuad, TransparentPixelsGiveNoColourAndKeepTheColourUnderTheirCentre) {
    // Opaque red beside transparent green: the average is red, half covered.
    const TestImage pair(2, 1, {Color{255, 0, 0, 255}, Color{0, 255, 0, 0}});
    // Colour is weighted by alpha, so the transparent green adds nothing, while alpha averages 255
    // and 0 to 127.5, which rounds to 128.
    for (WarpFilter filter : {WarpFilter::Bilinear, WarpFilter::Bicubic}) {
        const TestImage out(warpQuad(pair.image, wholeImage(2, 1), 1, 1, filter));
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.at(0, 0).r, 255);
        EXPECT_EQ(out.at(0, 0).g, 0);
        EXPECT_EQ(out.at(0, 0).b, 0);
        EXPECT_EQ(out.at(0, 0).a, 128);
    }

    // A fully transparent region keeps the colour of the pixel under each
    // output pixel's centre.
    TestImage clear(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) clear.at(x, y) = Color{uint8_t(x * 60), uint8_t(y * 60), 9, 0};
    // Halving 4 x 4 puts output pixel (x, y)'s centre at source coordinate (2x + 1, 2y + 1), which
    // is the pixel whose colour is expected.
    const TestImage out(warpQuad(clear.image, wholeImage(4, 4), 2, 2, WarpFilter::Bicubic));
    ASSERT_FALSE(out.empty());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(out.at(x, y), clear.at(x * 2 + 1, y * 2 + 1)) << x << "," << y;
}

TEST(WarpQuad, BicubicOvershootIsClampedNotWrapped) {
    TestImage edge(8, 1);
    for (int x = 0; x < 8; ++x) edge.at(x, 0) = x < 4 ? Color{0, 0, 0, 255} : Color{255, 255, 255, 255};
    // Enlarging a hard black-to-white step with bicubic rings past 0 and 255. The row must stay
    // monotone and fully opaque, so the overshoot has to clamp and not wrap around the byte range.
    const TestImage out(warpQuad(edge.image, wholeImage(8, 1), 29, 1, WarpFilter::Bicubic));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.at(0, 0).r, 0);
    EXPECT_EQ(out.at(28, 0).r, 255);
    for (int x = 1; x < 29; ++x) {
        EXPECT_GE(out.at(x, 0).r, out.at(x - 1, 0).r) << x;
        EXPECT_EQ(out.at(x, 0).a, 255) << x;
    }
}

TEST(WarpQuad, RefusalsGiveEmptyImage) {
    const TestImage source = TestImages::pattern(16, 16);
    Image noData = source.image;
    noData.data = nullptr;
    Image grey = source.image;
    grey.format = PixelFormat::Rgb8;
    Image mipmapped = source.image;
    mipmapped.mipmaps = 2;
    // The corners go (0,0), (10,10), (10,0), (0,10), so two edges cross.
    const QuadCorners bowTie{{0, 10, 10, 0}, {0, 10, 0, 10}};
    struct Case {
        const char* name;
        const Image& image;
        QuadCorners quad;
        int w, h;
    };
    // Refused inputs: no pixel data, a non-RGBA format, more than one mip level, a self-crossing
    // quad, zero width, a side over 16384, and 16384 × 4097 pixels, which is over 64 Mi.
    const Case cases[] = {
        {"no pixels", noData, wholeImage(16, 16), 8, 8},
        {"other format", grey, wholeImage(16, 16), 8, 8},
        {"several mip levels", mipmapped, wholeImage(16, 16), 8, 8},
        {"bow-tie quad", source.image, bowTie, 8, 8},
        {"zero width", source.image, wholeImage(16, 16), 0, 8},
        {"side over 16384", source.image, wholeImage(16, 16), 16385, 1},
        {"over 64 Mi pixels", source.image, wholeImage(16, 16), 16384, 4097},
    };
    for (const Case& c : cases) {
        const TestImage out(warpQuad(c.image, c.quad, c.w, c.h, WarpFilter::Bilinear));
        EXPECT_TRUE(out.empty()) << c.name;
        EXPECT_EQ(out.image.width, 0) << c.name;
        EXPECT_EQ(out.image.format, PixelFormat::Unknown) << c.name;
    }
}

TEST(WarpQuad, CancelFlagSetBeforeStartGivesEmptyImage) {
    const TestImage source = TestImages::pattern(64, 64);
    // A flag that is already set gives an empty result; after it is cleared, the same call
    // finishes.
    std::atomic<bool> cancel{true};
    const TestImage out(warpQuad(source.image, wholeImage(64, 64), 64, 64, WarpFilter::Bicubic, &cancel));
    EXPECT_TRUE(out.empty());
    cancel = false;
    const TestImage done(warpQuad(source.image, wholeImage(64, 64), 64, 64, WarpFilter::Bicubic, &cancel));
    EXPECT_FALSE(done.empty());
}

TEST(WarpQuad, OneAndEightThreadsGiveIdenticalBytes) {
    // Over 2^20 output pixels, so eight threads really split the rows.
    const TestImage source = TestImages::pattern(600, 500, true);
    // Fractional, uneven corners exercise interpolation across row splits; the 1100 x 1000 output
    // is above 2^20 pixels.
    const QuadCorners quad{{30.5, 580.25, 590.0, 10.0}, {12.0, 40.0, 490.0, 470.75}};
    for (WarpFilter filter : {WarpFilter::Bicubic, WarpFilter::Bilinear, WarpFilter::Nearest}) {
        std::vector<Color> single;
        {
            ThreadCountScope one(1);
            const TestImage out(warpQuad(source.image, quad, 1100, 1000, filter));
            ASSERT_FALSE(out.empty());
            single = out.colors();
        }
        ThreadCountScope eight(8);
        const TestImage out(warpQuad(source.image, quad, 1100, 1000, filter));
        EXPECT_EQ(out.colors(), single) << int(filter);
    }
}

TEST(WarpQuad, RipEditClampsCornersToTheImage) {
    const TestImage source = TestImages::pattern(20, 10);
    SourceEdit rip;
    rip.op = SourceEditOp::Rip;
    // Clamping to the 20 x 10 image moves the corners to (0,0), (20,0), (20,10), (0,10), which is
    // the whole image, so nearest sampling gives the source back.
    rip.cornersX = {-5.0, 27.0, 30.0, -1.0};
    rip.cornersY = {-3.0, -8.0, 12.0, 40.0};
    rip.width = 20;
    rip.height = 10;
    rip.filter = WarpFilter::Nearest;
    const TestImage out(applyTransform(source.image, rip));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.colors(), source.colors());

    // Clamping can collapse a quad that lies mostly outside the image.
    rip.cornersX = {30.0, 40.0, 40.0, 30.0};
    EXPECT_TRUE(TestImage(applyTransform(source.image, rip)).empty());
}

}  // namespace
