#include "io/rect_packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace RectPacker;

namespace {

// The layout is valid: no overlap, every rectangle inside the reported
// extent, and the extent is exactly their union's.
void expectValidLayout(const std::vector<PackSize>& sizes, const PackedLayout& layout, int32_t maxSide) {
    ASSERT_EQ(layout.positions.size(), sizes.size());
    int32_t right = 0, bottom = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PackPoint p = layout.positions[i];
        ASSERT_GE(p.x, 0);
        ASSERT_GE(p.y, 0);
        right = std::max(right, p.x + sizes[i].width);
        bottom = std::max(bottom, p.y + sizes[i].height);
        for (size_t j = 0; j < i; ++j) {
            const PackPoint q = layout.positions[j];
            const bool apart = p.x + sizes[i].width <= q.x || q.x + sizes[j].width <= p.x ||
                               p.y + sizes[i].height <= q.y || q.y + sizes[j].height <= p.y;
            ASSERT_TRUE(apart) << "rectangles " << j << " and " << i << " overlap";
        }
    }
    EXPECT_EQ(layout.width, right);
    EXPECT_EQ(layout.height, bottom);
    EXPECT_LE(layout.width, maxSide);
    EXPECT_LE(layout.height, maxSide);
    EXPECT_LE(int64_t(layout.width) * layout.height, MaxArea);
}

TEST(RectPacker, SmallLayoutsFollowLoopOrder) {
    PackedLayout layout;
    ASSERT_TRUE(packRects({{10, 10}}, 16384, layout));
    EXPECT_EQ(layout.positions, (std::vector<PackPoint>{{0, 0}}));
    EXPECT_EQ(layout.width, 10);
    EXPECT_EQ(layout.height, 10);

    // 10 x 20 and 20 x 10 have equal area and difference; the first found stays.
    ASSERT_TRUE(packRects({{10, 10}, {10, 10}}, 16384, layout));
    EXPECT_EQ(layout.positions, (std::vector<PackPoint>{{0, 0}, {0, 10}}));
    EXPECT_EQ(layout.width, 10);
    EXPECT_EQ(layout.height, 20);

    // Four squares make one 2 x 2 block.
    ASSERT_TRUE(packRects({{8, 8}, {8, 8}, {8, 8}, {8, 8}}, 16384, layout));
    EXPECT_EQ(layout.width, 16);
    EXPECT_EQ(layout.height, 16);
}

TEST(RectPacker, RefusalsLeaveTheLayoutEmpty) {
    struct Case { std::vector<PackSize> sizes; int32_t maxSide; };
    const Case cases[] = {
        {{}, 100},
        {{{0, 5}}, 100},
        {{{5, -1}}, 100},
        {{{101, 5}}, 100},
        {{{5, 101}}, 100},
        // The two long sides force a 16384 x 16384 extent, beyond 64 Mi pixels.
        {{{16384, 1}, {1, 16384}}, 16384},
        // One unit over the area limit.
        {{{4096, 4096}, {4096, 4096}, {4096, 4096}, {4096, 4096}, {1, 1}}, 16384},
    };
    for (const Case& c : cases) {
        PackedLayout layout;
        layout.positions.resize(3);
        layout.width = 7;
        EXPECT_FALSE(packRects(c.sizes, c.maxSide, layout)) << c.sizes.size();
        EXPECT_TRUE(layout.positions.empty());
        EXPECT_EQ(layout.width, 0);
        EXPECT_EQ(layout.height, 0);
    }
}

TEST(RectPacker, ExactAreaLimitIsAccepted) {
    const std::vector<PackSize> sizes(4, PackSize{4096, 4096});
    PackedLayout layout;
    ASSERT_TRUE(packRects(sizes, 16384, layout));
    expectValidLayout(sizes, layout, 16384);
    EXPECT_EQ(int64_t(layout.width) * layout.height, MaxArea);
}

TEST(RectPacker, RandomSizesNeverOverlap) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 60; ++round) {
        const int count = 1 + int(rng() % (round < 50 ? 40 : 200));
        const int32_t largest = 1 + int32_t(rng() % 64);
        std::vector<PackSize> sizes(static_cast<size_t>(count));
        for (PackSize& s : sizes) {
            s.width = 1 + int32_t(rng() % uint32_t(largest));
            s.height = 1 + int32_t(rng() % uint32_t(largest));
        }
        const int32_t maxSide = round % 3 == 0 ? 16384 : 256;
        PackedLayout layout;
        if (!packRects(sizes, maxSide, layout)) {
            int64_t area = 0;
            for (const PackSize& s : sizes) area += int64_t(s.width) * s.height;
            EXPECT_GT(area * 2, int64_t(maxSide) * maxSide) << "round " << round;  // only refused when crowded
            continue;
        }
        expectValidLayout(sizes, layout, maxSide);
        if (HasFatalFailure()) return;
    }
}

TEST(RectPacker, SplitFreeRect) {
    struct Case { std::vector<FreeRect> free; FreeRect placed; std::vector<FreeRect> expected; };
    const Case cases[] = {
        // Corner placement leaves the right and the lower part, overlapping.
        {{{0, 0, 10, 10}}, {0, 0, 4, 3}, {{4, 0, 6, 10}, {0, 3, 10, 7}}},
        // Middle placement leaves all four sides.
        {{{0, 0, 10, 10}}, {4, 4, 2, 2}, {{0, 0, 4, 10}, {6, 0, 4, 10}, {0, 0, 10, 4}, {0, 6, 10, 4}}},
        // A free rectangle the placement does not touch stays; a contained part goes.
        {{{0, 0, 10, 10}, {20, 0, 5, 5}}, {0, 0, 10, 10}, {{20, 0, 5, 5}}},
        {{{0, 0, 4, 10}, {0, 0, 10, 4}}, {0, 0, 4, 4}, {{0, 4, 4, 6}, {4, 0, 6, 4}}},
        // Identical parts: the first stays.
        {{{0, 0, 5, 5}, {0, 0, 5, 5}}, {0, 4, 5, 1}, {{0, 0, 5, 4}}},
    };
    for (const Case& c : cases) {
        std::vector<FreeRect> free = c.free;
        splitFreeRect(free, c.placed);
        EXPECT_EQ(free, c.expected) << c.placed.x << "," << c.placed.y;
    }
}

}  // namespace
