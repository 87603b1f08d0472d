/*
 * Tests the allocation limits and the three resize helpers: painting a small cell image over a
 * grid of edge positions, integer block upscaling, and nearest-neighbour resizing. Each result is
 * wrapped in a TestImage, and an empty one means the helper refused its input. The limits
 * exercised are a side of at most 16384 pixels and a total of 16384 x 4096 pixels, which the 16384
 * x 4097 case exceeds by one row.
 */
#include "core/image_resize.h"

#include <gtest/gtest.h>

#include "support/test_images.h"
#include "support/thread_count.h"

namespace {

using TestImages::fromPixels;

TEST(AllocImage, Bounds) {
    struct Case { int32_t width, height; bool made; };
    for (Case c : {Case{1, 1, true}, {16384, 1, true}, {16385, 1, false}, {0, 4, false}, {4, -1, false},
                   {16384, 4097, false}}) {
        // TestImage takes over the returned image, so each iteration frees what it made.
        TestImage image(allocImage(c.width, c.height));
        EXPECT_EQ(!image.empty(), c.made) << c.width << " x " << c.height;
        if (c.made) {
            EXPECT_EQ(image.image.format, PixelFormat::Rgba8);
            EXPECT_EQ(image.image.mipmaps, 1);
        }
    }
}

TEST(ExpandCellsToGrid, PaintsEachCellOverItsSpan) {
    const Color a{1, 0, 0, 255}, b{2, 0, 0, 255}, c{3, 0, 0, 128}, d{4, 0, 0, 0};
    const TestImage cells = fromPixels(2, 2, {a, b, c, d});
    // x edges {0, 1, 4} give columns 1 and 3 pixels wide, and y edges {0, 2, 3} give rows 2 and 1
    // pixels high. So cell b covers x 1 to 3 in rows 0 and 1, and d covers x 1 to 3 in row 2.
    TestImage out(expandCellsToGrid(cells.image, CellGrid{{0, 1, 4}, {0, 2, 3}}));
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.image.width, 4);
    ASSERT_EQ(out.image.height, 3);
    const Color expected[3][4] = {{a, b, b, b}, {a, b, b, b}, {c, d, d, d}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(out.at(x, y), expected[y][x]) << x << ", " << y;

    struct Bad { const char* name; CellGrid grid; };
    // Each axis needs one more edge than it has cells, edges in ascending order, and a last edge
    // within the side limit.
    for (const Bad& bad : {Bad{"cell count differs", CellGrid{{0, 1, 2, 4}, {0, 2, 3}}},
                           Bad{"no rows", CellGrid{{0, 1, 4}, {}}},
                           Bad{"edges out of order", CellGrid{{0, 5, 4}, {0, 2, 3}}},
                           Bad{"too large", CellGrid{{0, 1, 16385}, {0, 2, 3}}}}) {
        EXPECT_TRUE(TestImage(expandCellsToGrid(cells.image, bad.grid)).empty()) << bad.name;
    }
}

TEST(ExpandCellsToGrid, SameBytesOnOneAndEightThreads) {
    const TestImage cells = TestImages::photoLike(300, 257, 3);
    const CellGrid grid = makeFixedGrid(1200, 1027, 4, 4, 0, 1);
    std::vector<uint8_t> results[2];
    for (int t = 0; t < 2; ++t) {
        ThreadCountScope threads(t == 0 ? 1 : 8);
        // The same cells and grid are expanded with one thread and then eight, and the bytes must
        // match exactly.
        results[t] = TestImage(expandCellsToGrid(cells.image, grid)).bytes();
    }
    ASSERT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

TEST(UpscaleInteger, BlocksAndLimits) {
    const TestImage image = fromPixels(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    TestImage same(upscaleInteger(image.image, 1));
    ASSERT_FALSE(same.empty());
    // Factor 1 still returns a new buffer with identical bytes, never the source image itself.
    EXPECT_NE(same.image.data, image.image.data);
    EXPECT_EQ(same.bytes(), image.bytes());

    TestImage doubled(upscaleInteger(image.image, 2));
    ASSERT_FALSE(doubled.empty());
    ASSERT_EQ(doubled.image.width, 4);
    ASSERT_EQ(doubled.image.height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(doubled.at(x, y), image.at(x / 2, 0));

    const TestImage wide = TestImages::solid(4097, 1, Color{});
    const TestImage square = TestImages::solid(2049, 2048, Color{});
    // Factors 0 and -2 are refused. 4097 x 4 = 16388 exceeds the side limit, and 2049 x 2048 at
    // factor 4 gives 8196 x 8192, about 67.1 million pixels, over the total. Factor 3 on the wide
    // image gives 12291, which fits.
    for (auto [source, factor] : {std::pair{&image, 0}, {&image, -2}, {&wide, 4}, {&square, 4}})
        EXPECT_TRUE(TestImage(upscaleInteger(source->image, factor)).empty()) << factor;
    EXPECT_FALSE(TestImage(upscaleInteger(wide.image, 3)).empty());
}

TEST(ResizeNearest, SamplesByFloor) {
    const TestImage image = TestImages::photoLike(7, 5, 1);
    TestImage same(nearestResizedCopy(image.image, 7, 5));
    EXPECT_EQ(same.bytes(), image.bytes());

    // Each output pixel samples source (x * srcWidth / dstWidth, y * srcHeight / dstHeight),
    // rounded down by integer division.
    TestImage half(nearestResizedCopy(image.image, 3, 2));
    ASSERT_FALSE(half.empty());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(half.at(x, y), image.at(x * 7 / 3, y * 5 / 2));

    // For 15 x 11, output (14, 10) maps to 98 / 15 = 6 and 50 / 11 = 4, and output (3, 3) maps to
    // 21 / 15 = 1 and 15 / 11 = 1.
    TestImage grown(nearestResizedCopy(image.image, 15, 11));
    ASSERT_FALSE(grown.empty());
    EXPECT_EQ(grown.at(14, 10), image.at(6, 4));
    EXPECT_EQ(grown.at(2, 2), image.at(0, 0));
    EXPECT_EQ(grown.at(3, 3), image.at(1, 1));

    EXPECT_TRUE(TestImage(nearestResizedCopy(image.image, 0, 5)).empty());
    EXPECT_TRUE(TestImage(nearestResizedCopy(image.image, 16385, 1)).empty());
    // Only the format tag changes, and that alone gets the request refused.
    Image gray = image.image;
    gray.format = PixelFormat::Grayscale;
    EXPECT_TRUE(TestImage(nearestResizedCopy(gray, 3, 3)).empty());
}

}  // namespace
