#include "platform/owned_image.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

Color firstPixel(const Image& image) { return *static_cast<const Color*>(image.data); }

TEST(OwnedImage, OneOwnerPerBuffer) {
    static_assert(!std::is_copy_constructible_v<OwnedImage>);
    static_assert(std::is_nothrow_move_constructible_v<OwnedImage>);

    OwnedImage a(ImageOps::generateColor(2, 1, Color{5, 5, 5, 5}));
    const void* pixels = a.image.data;
    OwnedImage b = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.image.width, 0);
    EXPECT_EQ(b.image.data, pixels);
    EXPECT_EQ(b.width(), 2);

    // Assigning over a held buffer frees it (ASan's leak check watches);
    // a self-move keeps it.
    b = OwnedImage(ImageOps::generateColor(1, 1, Color{6, 6, 6, 6}));
    OwnedImage& alias = b;
    b = std::move(alias);
    EXPECT_EQ(firstPixel(b.image), (Color{6, 6, 6, 6}));

    // Taking over the buffer already held keeps it rather than freeing it.
    b.reset(b.image);
    EXPECT_EQ(firstPixel(b.image), (Color{6, 6, 6, 6}));

    const OwnedImage copy = b.clone();
    EXPECT_NE(copy.image.data, b.image.data);
    EXPECT_EQ(firstPixel(copy.image), (Color{6, 6, 6, 6}));

    Image released = b.release();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(firstPixel(released), (Color{6, 6, 6, 6}));
    b.reset(released);  // owned again, freed with b
}

TEST(OwnedImage, ViewsListTheRecords) {
    std::vector<OwnedImage> images;
    images.emplace_back(ImageOps::generateColor(1, 2, Color{}));
    images.emplace_back();
    const std::vector<Image> views = imageViews(images);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].data, images[0].image.data);
    EXPECT_EQ(views[0].height, 2);
    EXPECT_EQ(views[1].data, nullptr);
}

}  // namespace
