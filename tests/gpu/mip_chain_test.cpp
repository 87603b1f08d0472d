// Mip levels made on the processor: each texel the rounded mean of its box
// of picture pixels (worked out here the slow way), odd sides and pictures
// one pixel thin included, and the same level whichever level a chain starts
// from, so a finer texture made later shows the coarse levels unchanged.
#include "gpu/mip_chain.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/test_images.h"

namespace {

// 2^level picture pixels along a side, until the side is down to one texel.
int boxSide(int side, int level) {
    // Doubles the box while it still fits the side, so a side of 7 at level 3 stops at 4 and a
    // side of 1 stays at 1 for every level.
    int box = 1;
    for (int k = 0; k < level && box * 2 <= side; ++k) box *= 2;
    return box;
}

// Sums the box of texel (x, y) straight from the picture, not from the level above, so a chain
// that rounded level by level could differ here; the mean rounds half up, so a sum of 10 over 4
// pixels gives (10 + 2) / 4 = 3.
Color boxMean(const TestImage& picture, int level, int x, int y) {
    const int bw = boxSide(picture.width(), level), bh = boxSide(picture.height(), level);
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int py = y * bh; py < (y + 1) * bh; ++py)
        for (int px = x * bw; px < (x + 1) * bw; ++px) {
            const Color c = picture.at(px, py);
            sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
        }
    const uint64_t n = uint64_t(bw) * uint64_t(bh);
    auto mean = [&](uint64_t s) { return uint8_t((s + n / 2) / n); };
    return Color{mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])};
}

// Reads an RGBA8 texel row-major, with rows of exactly width texels.
Color texel(const Image& level, int x, int y) {
    return static_cast<const Color*>(level.data)[size_t(y) * size_t(level.width) + size_t(x)];
}

// The count of levels follows the longer side: 13 x 7 has levels 0 to 3, so a chain from level 1
// holds 3; 40 x 6 has levels 0 to 5, so one from level 3 holds 3.
TEST(MipChain, EveryLevelIsTheRoundedMeanOfItsBox) {
    struct Case {
        int width, height;
        int first;
        int levels;  // in the chain
    } cases[] = {
        {16, 16, 0, 5},  {16, 16, 2, 3}, {13, 7, 1, 3},  {7, 13, 0, 4},
        {1, 9, 1, 3},    {9, 1, 2, 2},   {1, 1, 0, 1},   {40, 6, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " from level " << c.first);
        const TestImage picture = TestImages::noise(c.width, c.height, uint32_t(c.width * 31 + c.height), false);
        const OwnedImage chain = MipChain::build(picture.image, c.first);
        ASSERT_FALSE(chain.empty());
        ASSERT_EQ(chain.image.mipmaps, c.levels);
        for (int i = 0; i < c.levels; ++i) {
            const int level = c.first + i;
            // level takes an index into the chain, so the picture's level is c.first + i.
            const Image view = MipChain::level(chain.image, i);
            int width = 0, height = 0;
            MipChain::levelSize(c.width, c.height, level, width, height);
            ASSERT_EQ(view.width, width) << "level " << level;
            ASSERT_EQ(view.height, height) << "level " << level;
            EXPECT_EQ(view.mipmaps, c.levels - i) << "it and the levels after it";
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(texel(view, x, y), boxMean(picture, level, x, y))
                        << "level " << level << " at " << x << "," << y;
        }
    }
}

// Level i + 2 of the chain from 1 and level i of the chain from 3 are both the picture's level i +
// 3, and their RGBA bytes must be identical.
TEST(MipChain, ALevelIsTheSameWhicheverLevelTheChainStartsFrom) {
    const TestImage picture = TestImages::photoLike(200, 120, 7);
    const OwnedImage fromOne = MipChain::build(picture.image, 1);
    const OwnedImage fromThree = MipChain::build(picture.image, 3);
    ASSERT_EQ(fromOne.image.mipmaps, MipChain::levelCount(200, 120) - 1);
    ASSERT_EQ(fromThree.image.mipmaps, fromOne.image.mipmaps - 2);
    for (int i = 0; i < fromThree.image.mipmaps; ++i) {
        const Image a = MipChain::level(fromOne.image, i + 2), b = MipChain::level(fromThree.image, i);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        EXPECT_EQ(std::memcmp(a.data, b.data, size_t(a.width) * size_t(a.height) * 4), 0) << "level " << i + 3;
    }
}

// Refused: a Grayscale image, an empty one, a negative first level and a first level past the
// last; a chain from 1 of 8 x 8 holds levels 1 to 3, so index 3 and -1 give a view with no data.
TEST(MipChain, WhatItRefuses) {
    const TestImage picture = TestImages::pattern(8, 8);
    TestImage grey(8, 8);
    grey.image.format = PixelFormat::Grayscale;
    EXPECT_TRUE(MipChain::build(grey.image, 1).empty());
    EXPECT_TRUE(MipChain::build(Image{}, 0).empty());
    EXPECT_TRUE(MipChain::build(picture.image, -1).empty());
    EXPECT_TRUE(MipChain::build(picture.image, 4).empty()) << "8 x 8 has levels 0 to 3";
    EXPECT_FALSE(MipChain::build(picture.image, 3).empty());
    const OwnedImage chain = MipChain::build(picture.image, 1);
    EXPECT_EQ(MipChain::level(chain.image, 3).data, nullptr);
    EXPECT_EQ(MipChain::level(chain.image, -1).data, nullptr);
}

// Picks the coarsest level whose sides still cover the drawn size: for 3000 x 1000 drawn at 700 x
// 230, level 2 of 750 x 250 covers while level 3 of 375 x 125 does not; a drawn size beyond the
// picture still gives 0.
TEST(MipChain, TheCoarsestLevelCoveringADrawnSize) {
    struct Case {
        int width, height;
        float shownWidth, shownHeight;
        int level;
    } cases[] = {
        {4096, 4096, 807.0f, 807.0f, 2},    // Fit in a window: 1024 covers
        {4096, 4096, 1024.0f, 1024.0f, 2},  // exactly a level's size
        {4096, 4096, 1024.5f, 1024.5f, 1},
        {4096, 2048, 1500.0f, 750.0f, 1},   // the wider side decides
        {4096, 4096, 2049.0f, 2049.0f, 0},  // more than half: the picture itself
        {4096, 4096, 16384.0f, 16384.0f, 0},
        {4096, 4096, 0.5f, 0.5f, 12},       // 1 x 1
        {3000, 1000, 700.0f, 230.0f, 2},    // 750 x 250
        {1, 1, 10.0f, 10.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MipChain::coarsestLevelCovering(c.width, c.height, c.shownWidth, c.shownHeight), c.level)
            << c.width << "x" << c.height << " shown " << c.shownWidth << "x" << c.shownHeight;
}

}  // namespace
