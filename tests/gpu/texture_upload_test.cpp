// uploadTexture on a real GL context (the test display; see window_run.h).
#include "gpu/texture_upload.h"

#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include "support/test_images.h"
#include "support/window_frame.h"
#include "support/window_run.h"

namespace {

std::vector<Color> readBack(const Texture2D& texture) {
    std::vector<Color> pixels(static_cast<size_t>(texture.width) * texture.height);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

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
    Image noPixels{nullptr, 3, 2, 1, 7};
    TestImage rgb(3, 2);
    rgb.image.format = 4;  // claims RGB8: not what a texture takes
    TestImage pixels(3, 2);
    Image tooWide = pixels.image;
    tooWide.width = 16385;
    for (const Image& image : {noPixels, rgb.image, tooWide}) {
        EXPECT_FALSE(uploadTexture(image, texture));
        EXPECT_EQ(texture.id, before.id);
        EXPECT_EQ(texture.width, before.width);
    }
    EXPECT_EQ(readBack(texture), std::vector<Color>(6, Color{1, 2, 3, 255}));
    Texture2D none;
    EXPECT_FALSE(uploadTexture(noPixels, none));
    EXPECT_EQ(none.id, 0u);
}

TEST_F(TextureUploadTest, SameSizeReplacesInPlaceOtherSizeReplacesTheTexture) {
    Texture2D texture;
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
    EXPECT_FALSE(glIsTexture(firstId));
    EXPECT_EQ(readBack(texture), wider.colors());
}

}  // namespace
