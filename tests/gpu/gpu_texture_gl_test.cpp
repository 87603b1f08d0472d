// Texture and render-target creation on a real GL context (the test display)
// after other drawing left an error behind: the UI renderer binds a texture
// that was deleted during the frame (a document closed from a question), and
// the next creation must not take that error for its own.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <functional>

#include "gpu/gpu_texture.h"
#include "gpu/render_target.h"
#include "support/test_images.h"
#include "support/window_frame.h"
#include "support/window_run.h"

namespace {

class GpuTextureGl : public TestSupport::GlContextTest {};

// What the renderer does with a texture of a document closed mid-frame.
void bindADeletedTexture() {
    Texture2D doomed;
    ASSERT_TRUE(GpuTexture::allocate(2, 2, doomed));
    const GLuint id = doomed.id;
    GpuTexture::unload(doomed);
    glBindTexture(GL_TEXTURE_2D, id);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(GpuTextureGl, CreationIsNotBlamedForAnEarlierError) {
    // The stale error is real on this driver, or the test shows nothing.
    bindADeletedTexture();
    ASSERT_NE(glGetError(), GLenum(GL_NO_ERROR));

    const TestImage pixels = TestImages::solid(4, 4, Color{10, 20, 30, 255});
    struct Case {
        const char* what;
        std::function<bool()> create;
    } cases[] = {
        {"a texture from pixels",
         [&] {
             Texture2D texture;
             const bool made = GpuTexture::create(pixels.image, texture);
             GpuTexture::unload(texture);
             return made;
         }},
        {"a texture for row uploads",
         [] {
             Texture2D texture;
             const bool made = GpuTexture::allocate(8, 8, texture);
             GpuTexture::unload(texture);
             return made;
         }},
        {"a render target",
         [] {
             RenderTarget::Target target;
             const bool made = RenderTarget::create(8, 8, target);
             RenderTarget::unload(target);
             return made;
         }},
    };
    for (const Case& c : cases) {
        bindADeletedTexture();
        EXPECT_TRUE(c.create()) << c.what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    }
}

}  // namespace
