/*
 * Builds an off-screen framebuffer from a linearly filtered RGBA8 colour texture and a 24-bit
 * depth renderbuffer, and frees whatever was made if the framebuffer is incomplete or GL reports
 * an error. begin binds the target, sets its viewport and clears it; end goes back to framebuffer
 * 0. readPixels reads the colour back and flips the rows so the top row comes first.
 */
#include "gpu/render_target.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstring>

#include "gpu/gl_errors.h"

namespace RenderTarget {

bool create(int width, int height, Target& out) {
    // `out` is reset before any check, so after a failure it holds nothing.
    out = Target{};
    if (width < 1 || height < 1) return false;
    Target target;
    target.width = width;
    target.height = height;
    GlErrors::clearPending();
    glGenTextures(1, &target.color.id);
    glBindTexture(GL_TEXTURE_2D, target.color.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    target.color.width = width;
    target.color.height = height;
    target.color.mipmaps = 1;
    target.color.format = PixelFormat::Rgba8;
    glGenRenderbuffers(1, &target.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color.id, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A zero texture name catches a glGenTextures that made nothing, even when no error was
    // raised.
    if (!complete || glGetError() != GL_NO_ERROR || target.color.id == 0) {
        // unload deletes only names that are not zero, so a target that was partly built releases
        // exactly what it got.
        unload(target);
        return false;
    }
    out = target;
    return true;
}

void unload(Target& target) {
    if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.depth) glDeleteRenderbuffers(1, &target.depth);
    if (target.color.id) glDeleteTextures(1, &target.color.id);
    target = Target{};
}

void begin(const Target& target, float r, float g, float b, float a) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    // With scissoring off, the clear reaches the whole target and not just a leftover rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, a);
    // Depth clears to 1.0, the farthest value, so any drawn fragment passes a less-than test.
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void end() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void setNearest(const Target& target, bool nearest) {
    if (!target.color.id) return;
    glBindTexture(GL_TEXTURE_2D, target.color.id);
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::vector<uint8_t> readPixels(const Target& target) {
    if (!target.framebuffer || target.width < 1 || target.height < 1) return {};
    const size_t row = size_t(target.width) * 4;
    std::vector<uint8_t> pixels(row * size_t(target.height));
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // Rows are written tightly packed, width * 4 bytes each, to match the size of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL counts rows from the bottom.
    std::vector<uint8_t> line(row);
    // Rows are swapped in pairs from the outside inwards: with height 5, row 0 trades with row 4
    // and row 1 with row 3, and row 2 stays in place.
    for (int y = 0; y < target.height / 2; ++y) {
        uint8_t* top = pixels.data() + size_t(y) * row;
        uint8_t* bottom = pixels.data() + size_t(target.height - 1 - y) * row;
        std::memcpy(line.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, line.data(), row);
    }
    return pixels;
}

}  // namespace RenderTarget
