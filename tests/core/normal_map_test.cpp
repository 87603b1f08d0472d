/*
 * Tests normalMapFromHeight, which turns the slopes of an image read as heights into an RGBA
 * normal map, with a strength, a flag that reverses the green direction, and a choice of clamped
 * or wrapped edges. It also tests renormalizeNormalMap, which rescales stored normals to unit
 * length in place. The test images are grey ramps rising along x or y.
 */
#include "core/normal_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/test_images.h"

namespace {


// A normal pointing straight out: x and y at the 128 midpoint, z at 255.
const Color flat{128, 128, 255, 255};

// A grey ramp: value = step x (x or y).
TestImage ramp(int width, int height, bool downwards, int step) {
    TestImage image = TestImages::solid(width, height, Color{});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The byte cast would wrap past 255, but the ramps used stay in range: 7 x 30 = 210
            // and 5 x 40 = 200 are the largest.
            const uint8_t v = uint8_t((downwards ? y : x) * step);
            image.set(x, y, Color{v, v, v, 255});
        }
    return image;
}

TEST(NormalMapFromHeight, FlatAndSlopes) {
    const TestImage uniform = TestImages::solid(5, 4, Color{90, 30, 200, 17});
    // A uniform image has no slope anywhere, whatever its channels hold, so even strength 3 with
    // wrapping gives flat normals.
    TestImage flatMap(normalMapFromHeight(uniform.image, 3.0f, false, true));
    ASSERT_FALSE(flatMap.empty());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(flatMap.at(x, y), flat);

    // Heights rising to the right lean red below 128 and leave green at 128; a downward ramp moves
    // green instead, and the flip flag reverses its side.
    const TestImage right = ramp(8, 8, false, 20);
    TestImage rightMap(normalMapFromHeight(right.image, 1.0f, false, false));
    ASSERT_FALSE(rightMap.empty());
    EXPECT_LT(rightMap.at(4, 4).r, 128);
    EXPECT_EQ(rightMap.at(4, 4).g, 128);
    EXPECT_EQ(rightMap.at(4, 4).a, 255);

    const TestImage down = ramp(8, 8, true, 20);
    TestImage downMap(normalMapFromHeight(down.image, 1.0f, false, false));
    TestImage flippedMap(normalMapFromHeight(down.image, 1.0f, true, false));
    ASSERT_FALSE(downMap.empty());
    ASSERT_FALSE(flippedMap.empty());
    EXPECT_GT(downMap.at(4, 4).g, 128);
    EXPECT_LT(flippedMap.at(4, 4).g, 128);
    EXPECT_EQ(downMap.at(4, 4).r, 128);
}

TEST(NormalMapFromHeight, EdgesClampOrWrap) {
    const TestImage right = ramp(8, 3, false, 30);
    // With clamping, column 7's missing right neighbour repeats itself, which halves the
    // difference seen there. With wrapping, that neighbour is column 0 at height 0, a drop of 210
    // that leans the other way.
    TestImage clamped(normalMapFromHeight(right.image, 1.0f, false, false));
    TestImage wrapped(normalMapFromHeight(right.image, 1.0f, false, true));
    ASSERT_FALSE(clamped.empty());
    ASSERT_FALSE(wrapped.empty());
    // Clamped: the last column sees half the slope, so it leans less.
    EXPECT_GT(clamped.at(7, 1).r, clamped.at(4, 1).r);
    EXPECT_LT(clamped.at(7, 1).r, 128);
    // Wrapped: the drop from the last column to the first leans the other way.
    EXPECT_GT(wrapped.at(7, 1).r, 128);
    EXPECT_GT(wrapped.at(0, 1).r, 128);
    // Column 4 is away from both edges, so the edge mode cannot change it.
    EXPECT_EQ(wrapped.at(4, 1), clamped.at(4, 1));
}

TEST(NormalMapFromHeight, StrengthAndInputs) {
    const TestImage right = ramp(6, 3, false, 40);
    // Strengths 0 and 0.01 must give the same bytes; both are weak enough to stay near flat (red
    // at least 126, blue at least 254).
    TestImage weak(normalMapFromHeight(right.image, 0.0f, false, false));
    TestImage floor(normalMapFromHeight(right.image, 0.01f, false, false));
    TestImage strong(normalMapFromHeight(right.image, 4.0f, false, false));
    ASSERT_FALSE(weak.empty());
    EXPECT_EQ(weak.bytes(), floor.bytes());  // 0 is treated as 0.01
    EXPECT_GE(weak.at(3, 1).r, 126);
    EXPECT_GE(weak.at(3, 1).b, 254);
    EXPECT_LT(strong.at(3, 1).r, weak.at(3, 1).r);

    // Other layouts are read converted; the input stays as it was.
    Image gray{std::malloc(6 * 3), 6, 3, 1, PixelFormat::Grayscale};
    // The grey bytes are (x mod 6) x 40, the same heights as the ramp above, so the converted
    // result must match strong byte for byte.
    for (int i = 0; i < 18; ++i) static_cast<uint8_t*>(gray.data)[i] = uint8_t((i % 6) * 40);
    TestImage fromGray(normalMapFromHeight(gray, 4.0f, false, false));
    EXPECT_EQ(gray.format, PixelFormat::Grayscale);
    ImageOps::unload(gray);
    EXPECT_EQ(fromGray.bytes(), strong.bytes());

    // dummy only makes the data pointer non-null, so the refusal comes from the 16385 width or the
    // unknown format tag.
    int dummy = 0;
    EXPECT_TRUE(TestImage(normalMapFromHeight(Image{}, 1.0f, false, false)).empty());
    EXPECT_TRUE(TestImage(normalMapFromHeight(Image{&dummy, 16385, 1, 1, PixelFormat::Rgba8}, 1.0f, false, false))
                    .empty());
    EXPECT_TRUE(TestImage(normalMapFromHeight(Image{&dummy, 2, 2, 1, PixelFormat(3)}, 1.0f, false, false)).empty());
}

TEST(RenormalizeNormalMap, UnitLengthAndLayouts) {
    TestImage image = TestImages::fromPixels(
        3, 1, {{255, 255, 255, 10}, {128, 128, 255, 255}, {128, 128, 200, 77}});
    // Reading 255 as 1, the vector (1, 1, 1) scaled to unit length is 0.577 per axis, which
    // encodes back to 201. (128, 128, 200) only lengthens z, giving 255. Alpha is never touched.
    renormalizeNormalMap(image.image);
    EXPECT_EQ(image.at(0, 0), (Color{201, 201, 201, 10}));
    EXPECT_EQ(image.at(1, 0), (Color{128, 128, 255, 255}));
    EXPECT_EQ(image.at(2, 0), (Color{128, 128, 255, 77}));

    // The buffer still holds four-byte pixels; with an Rgb8 tag the call must leave it unchanged.
    TestImage rgb = TestImages::solid(2, 1, Color{255, 255, 255, 255});
    rgb.image.format = PixelFormat::Rgb8;  // only the layout tag matters here
    const std::vector<uint8_t> before = rgb.bytes();
    renormalizeNormalMap(rgb.image);
    EXPECT_EQ(rgb.bytes(), before);
}

}  // namespace
