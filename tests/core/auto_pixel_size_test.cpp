#include "core/auto_pixel_size.h"

#include <gtest/gtest.h>

namespace {

// The first and last length of each size's band; a tie keeps the smaller size.
TEST(AutoPixelSizeTest, PicksTheSizeWhoseMultipleOf128IsNearest) {
    struct Band {
        int first, last, size;
    };
    const Band bands[] = {{0, 192, 1},      {193, 320, 2},    {321, 448, 3},    {449, 640, 4},   {641, 896, 6},
                          {897, 1280, 8},   {1281, 1792, 12}, {1793, 2560, 16}, {2561, 3584, 24}, {3585, 16384, 32}};
    for (const Band& b : bands) {
        EXPECT_EQ(autoPixelSize(b.first), b.size) << b.first;
        EXPECT_EQ(autoPixelSize(b.last), b.size) << b.last;
    }
    EXPECT_EQ(autoPixelSize(4096), 32);
}

}  // namespace
