/*
 * Checks OwnedImage as the sole owner of a pixel buffer. Moves hand the buffer over and zero the
 * source, reset and release pass ownership in and out, and clone copies the pixels into a new
 * buffer. copyAsRgba8 widens one pixel of each known layout to RGBA and yields an empty image for
 * any other layout or an empty source.
 */
#include "platform/owned_image.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The image must hold at least one pixel whose bytes match Color's layout.
Color firstPixel(const Image& image) { return *static_cast<const Color*>(image.data); }

TEST(OwnedImage, OneOwnerPerBuffer) {
    // Copying is refused at compile time, and a move must not throw.
    static_assert(!std::is_copy_constructible_v<OwnedImage>);
    static_assert(std::is_nothrow_move_constructible_v<OwnedImage>);

    OwnedImage a(ImageOps::generateColor(2, 1, Color{5, 5, 5, 5}));
    const void* pixels = a.image.data;
    OwnedImage b = std::move(a);
    // The whole moved-from record is cleared, not only its pointer, so its width reads 0 as well.
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.image.width, 0);
    EXPECT_EQ(b.image.data, pixels);
    EXPECT_EQ(b.width(), 2);

    // Assigning over a held buffer frees it (ASan's leak check watches);
    // a self-move keeps it.
    b = OwnedImage(ImageOps::generateColor(1, 1, Color{6, 6, 6, 6}));
    OwnedImage& alias = b;
    // A move from a reference to itself must keep the buffer rather than free it before taking it.
    b = std::move(alias);
    EXPECT_EQ(firstPixel(b.image), (Color{6, 6, 6, 6}));

    // Taking over the buffer already held keeps it rather than freeing it.
    b.reset(b.image);
    EXPECT_EQ(firstPixel(b.image), (Color{6, 6, 6, 6}));

    // clone gives a distinct buffer with equal pixels.
    const OwnedImage copy = b.clone();
    EXPECT_NE(copy.image.data, b.image.data);
    EXPECT_EQ(firstPixel(copy.image), (Color{6, 6, 6, 6}));

    // release hands out the buffer without freeing it, and the caller holds it until reset takes
    // it back.
    Image released = b.release();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(firstPixel(released), (Color{6, 6, 6, 6}));
    b.reset(released);  // owned again, freed with b
}

TEST(OwnedImage, ViewsListTheRecords) {
    std::vector<OwnedImage> images;
    images.emplace_back(ImageOps::generateColor(1, 2, Color{}));
    // A default-constructed record has no data, and imageViews still lists it, as a null view.
    images.emplace_back();
    const std::vector<Image> views = imageViews(images);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].data, images[0].image.data);
    EXPECT_EQ(views[0].height, 2);
    EXPECT_EQ(views[1].data, nullptr);
}

TEST(OwnedImage, CopyAsRgba8) {
    struct Case {
        const char* name;
        PixelFormat format;
        std::vector<uint8_t> bytes;
        bool copies;
        Color expected;
    };
    // Missing alpha becomes 255 and gray fills all three colour channels, so gray 90 becomes {90,
    // 90, 90, 255}.
    const Case cases[] = {
        {"gray", PixelFormat::Grayscale, {90}, true, {90, 90, 90, 255}},
        {"gray and alpha", PixelFormat::GrayAlpha, {90, 40}, true, {90, 90, 90, 40}},
        {"rgb", PixelFormat::Rgb8, {1, 2, 3}, true, {1, 2, 3, 255}},
        {"rgba", PixelFormat::Rgba8, {1, 2, 3, 4}, true, {1, 2, 3, 4}},
        {"a layout the image layer does not know", PixelFormat(3), {1, 2}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        // The source is a 1x1 image over a copy of the bytes, so the last check sees any write to
        // them.
        const Image source{bytes.data(), 1, 1, 1, c.format};
        const OwnedImage copy = copyAsRgba8(source);
        ASSERT_EQ(!copy.empty(), c.copies) << c.name;
        if (!c.copies) continue;
        EXPECT_NE(copy.image.data, source.data) << c.name;
        EXPECT_EQ(copy.image.format, PixelFormat::Rgba8) << c.name;
        EXPECT_EQ(copy.image.mipmaps, 1) << c.name;
        EXPECT_EQ(firstPixel(copy.image), c.expected) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name << ": the source is only read";
    }
    // A default Image has no data and copies to an empty result.
    EXPECT_TRUE(copyAsRgba8(Image{}).empty());
}

}  // namespace
