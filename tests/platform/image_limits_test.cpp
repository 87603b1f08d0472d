/*
 * Checks three predicates on Image. isValidImage needs non-null data and a size inside the bounds
 * the table pins. isValidRgba8 adds the Rgba8 layout. hasRgba8Pixels needs data, Rgba8 and
 * positive sides, at any size.
 */
#include "platform/image_limits.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageValidity, BoundsAndData) {
    int dummy = 0;
    struct Case { int width, height; bool valid; };
    // Width 16385 fails even at height 1, and 1 by 16384 passes while 16384 by 4097 fails, so the
    // bound is not a single fixed height limit.
    for (Case c : {Case{16384, 4096, true}, {16384, 4097, false}, {16385, 1, false}, {1, 1, true},
                   {0, 5, false}, {5, 0, false}, {-1, 5, false}, {1, 16384, true}}) {
        // The data is one int, so the checks run with no buffer of the stated size behind the
        // pointer.
        Image image{&dummy, c.width, c.height, 1, PixelFormat::Rgba8};
        EXPECT_EQ(isValidImage(image), c.valid) << c.width << " x " << c.height;
        EXPECT_EQ(isValidRgba8(image), c.valid) << c.width << " x " << c.height;
        // Writers with bounds of their own take any size with pixels.
        EXPECT_EQ(hasRgba8Pixels(image), c.width > 0 && c.height > 0) << c.width << " x " << c.height;
    }
    EXPECT_FALSE(isValidImage(Image{nullptr, 4, 4, 1, PixelFormat::Rgba8}));
    EXPECT_FALSE(hasRgba8Pixels(Image{nullptr, 4, 4, 1, PixelFormat::Rgba8}));
    // Rgb8 is valid in general but fails both Rgba8 checks.
    EXPECT_TRUE(isValidImage(Image{&dummy, 4, 4, 1, PixelFormat::Rgb8}));
    EXPECT_FALSE(isValidRgba8(Image{&dummy, 4, 4, 1, PixelFormat::Rgb8}));
    EXPECT_FALSE(hasRgba8Pixels(Image{&dummy, 4, 4, 1, PixelFormat::Rgb8}));
}

}  // namespace
