// uploadTexture on a real GL context (the test display; see window_run.h).
#include "gpu/texture_upload.h"

#include <gtest/gtest.h>

#include <algorithm>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include "gpu/cell_texture.h"
#include "gpu/gpu_texture.h"
#include "gpu/mip_chain.h"
#include "support/test_images.h"
#include "support/window_frame.h"
#include "support/window_run.h"

namespace {

// Reads one mip level back as RGBA bytes. A level's size halves at each level and stops at 1, so
// level 2 of an 8×4 texture is 2×1. The texture is unbound afterwards so no later call finds it
// still bound.
std::vector<Color> readBack(const Texture2D& texture, int level = 0) {
    const int width = std::max(1, texture.width >> level), height = std::max(1, texture.height >> level);
    std::vector<Color> pixels(static_cast<size_t>(width) * height);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// Queries one integer parameter of the texture in the same bind, read, unbind way.
GLint parameter(const Texture2D& texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

class TextureUploadTest : public TestSupport::GlContextTest {};

TEST_F(TextureUploadTest, InvalidImagesLeaveTheTextureAlone) {
    Texture2D texture;
    ASSERT_TRUE(uploadTexture(TestImage(3, 2, Color{1, 2, 3, 255}).image, texture));
    const Texture2D before = texture;
    Image noPixels{nullptr, 3, 2, 1, PixelFormat::Rgba8};
    TestImage rgb(3, 2);
    rgb.image.format = PixelFormat::Rgb8;  // claims RGB8: not what a texture takes
    TestImage pixels(3, 2);
    // A copy of a valid 3×2 image with only the width changed, so the refusal comes from the size
    // alone.
    Image tooWide = pixels.image;
    tooWide.width = 16385;
    // Each refused upload must return false without deleting, recreating or resizing the texture
    // it was given.
    for (const Image& image : {noPixels, rgb.image, tooWide}) {
        EXPECT_FALSE(uploadTexture(image, texture));
        EXPECT_EQ(texture.id, before.id);
        EXPECT_EQ(texture.width, before.width);
    }
    // The six texels of the first upload are still there after all three refusals.
    EXPECT_EQ(readBack(texture), std::vector<Color>(6, Color{1, 2, 3, 255}));
    Texture2D none;
    // On an empty Texture2D a refusal creates no GL texture, so its id stays 0.
    EXPECT_FALSE(uploadTexture(noPixels, none));
    EXPECT_EQ(none.id, 0u);
}

TEST_F(TextureUploadTest, SameSizeReplacesInPlaceOtherSizeReplacesTheTexture) {
    Texture2D texture;
    // The last texel has alpha 0, so the readback also shows alpha reaching the texture unchanged.
    TestImage first(2, 2, std::vector<Color>{{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}, {4, 0, 0, 0}});
    ASSERT_TRUE(uploadTexture(first.image, texture));
    const unsigned firstId = texture.id;
    EXPECT_NE(firstId, 0u);
    EXPECT_EQ(readBack(texture), first.colors());
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    TestImage second(2, 2, Color{9, 8, 7, 255});
    ASSERT_TRUE(uploadTexture(second.image, texture));
    EXPECT_EQ(texture.id, firstId);
    EXPECT_EQ(readBack(texture), second.colors());

    TestImage wider(3, 1, Color{5, 5, 5, 255});
    ASSERT_TRUE(uploadTexture(wider.image, texture));
    EXPECT_NE(texture.id, firstId);
    EXPECT_EQ(texture.width, 3);
    EXPECT_EQ(texture.height, 1);
    // When a size change makes a new texture, the old one is deleted rather than left behind in
    // the GL context.
    EXPECT_FALSE(glIsTexture(firstId));
    EXPECT_EQ(readBack(texture), wider.colors());
}

// A texture standing for cells holds one texel a pixel again once an image
// goes into it, in place or not.
TEST_F(TextureUploadTest, AnUploadForgetsTheCells) {
    Texture2D texture;
    ASSERT_TRUE(uploadTexture(TestImage(2, 2, Color{1, 1, 1, 255}).image, texture));
    const unsigned id = texture.id;
    CellTexture::setLattice(texture, CellTexture::Lattice{4, 4, 1, 2});
    ASSERT_TRUE(uploadTexture(TestImage(2, 2, Color{2, 2, 2, 255}).image, texture));
    EXPECT_EQ(texture.id, id);
    // The lattice is set again because the in-place upload cleared it, so the size-changing upload
    // below also starts from a texture with cells.
    CellTexture::setLattice(texture, CellTexture::Lattice{4, 4, 1, 2});
    ASSERT_TRUE(uploadTexture(TestImage(3, 2, Color{3, 3, 3, 255}).image, texture));
    for (const int field : {texture.cellWidth, texture.cellHeight})
        EXPECT_EQ(field, 1);
    for (const int field : {texture.cellOffsetX, texture.cellOffsetY})
        EXPECT_EQ(field, 0);
    GpuTexture::unload(texture);
}

// Levels that came with a texture belong to its pixels: new pixels of the
// same size make a new texture (whose one level is the image) instead of
// leaving the old levels under them.
TEST_F(TextureUploadTest, ATextureWithItsLevelsIsReplacedNotUpdated) {
    const TestImage picture = TestImages::noise(8, 4, 3);
    const OwnedImage smaller = MipChain::build(picture.image, 1);
    Texture2D texture;
    ASSERT_TRUE(GpuTexture::createWithLevels(picture.image, smaller.image, texture));
    // An 8×4 picture has four levels: 8×4, 4×2, 2×1 and 1×1. That gives mipmaps 4 and a max level
    // of 3. The built chain holds only the levels below level 0, so its level 1 is the texture's
    // level 2, which has two texels.
    EXPECT_EQ(texture.mipmaps, 4);
    EXPECT_EQ(readBack(texture, 0), picture.colors());
    const Image level2 = MipChain::level(smaller.image, 1);
    const auto* texels = static_cast<const Color*>(level2.data);
    EXPECT_EQ(readBack(texture, 2), std::vector<Color>(texels, texels + 2));
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST) << "its own filtering stays on level 0";
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MAX_LEVEL), 3);

    const unsigned withLevels = texture.id;
    const TestImage next = TestImages::noise(8, 4, 4);
    ASSERT_TRUE(uploadTexture(next.image, texture));
    EXPECT_NE(texture.id, withLevels);
    EXPECT_FALSE(glIsTexture(withLevels));
    EXPECT_EQ(texture.mipmaps, 1);
    EXPECT_EQ(readBack(texture), next.colors());
    GpuTexture::unload(texture);

    // Levels whose sizes do not follow are refused.
    const OwnedImage wrong = MipChain::build(picture.image, 2);
    // Built with a different argument, the chain's level sizes do not follow the picture's, so
    // nothing is created and the id stays 0.
    Texture2D refused;
    EXPECT_FALSE(GpuTexture::createWithLevels(picture.image, wrong.image, refused));
    EXPECT_EQ(refused.id, 0u);
}

}  // namespace
