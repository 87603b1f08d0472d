/*
 * Creates, refills and deletes RGBA8 OpenGL textures and sampler objects. create and
 * createWithLevels cut an image's buffer into mip levels with levelsOf and pass them to
 * createFromLevels, which uploads each level, sets nearest magnification and edge clamping, and
 * deletes the texture again if glGetError reports a failure. buildMipmaps fills the smaller levels
 * of a texture from level 0, and a sampler from createMinifyingSampler reads them; the texture's
 * own filter never samples those levels. Every function here that binds a texture leaves
 * GL_TEXTURE_2D bound to 0 when it returns, so a binding the caller made is not kept.
 */
#include "gpu/gpu_texture.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <algorithm>
#include <vector>

#include "gpu/gl_errors.h"
#include "platform/trace_log.h"

namespace GpuTexture {

namespace {

// A texture of `count` levels, each half the last; the texture's own
// minifying filter is `minFilter`.
bool createFromLevels(const Image* levels, int count, GLint minFilter, Texture2D& out) {
    GlErrors::clearPending();
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return false;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < count; ++i)
        glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, levels[i].width, levels[i].height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     levels[i].data);
    // The top level is capped at the last one uploaded, so a short chain (three levels: max level
    // 2) is still complete for a mipmap filter instead of the texture sampling as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, count - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    // One failed upload or parameter call is enough to throw the whole texture away and leave
    // `out` as it was.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        return false;
    }
    // The recorded size is level 0's, and `mipmaps` is the number of levels uploaded.
    out = Texture2D{id, levels[0].width, levels[0].height, count, PixelFormat::Rgba8};
    TraceLog::info("TEXTURE: [ID %u] Texture loaded successfully (%dx%d | R8G8B8A8 | %d mipmaps)", id,
                   levels[0].width, levels[0].height, count);
    return true;
}

// A usable level needs the RGBA8 format, a pixel pointer and at least one pixel on each side.
bool isRgba8Level(const Image& image) {
    return image.format == PixelFormat::Rgba8 && image.data && image.width >= 1 && image.height >= 1;
}

// The levels of an image whose buffer holds `mipmaps` of them, each half the last.
std::vector<Image> levelsOf(const Image& image) {
    std::vector<Image> levels;
    const unsigned char* level = static_cast<const unsigned char*>(image.data);
    int width = image.width, height = image.height;
    // An image whose `mipmaps` is 0 or less still yields its one full-size level.
    for (int i = 0; i < std::max(image.mipmaps, 1); ++i) {
        // The view points into the caller's buffer and copies no pixels; the const_cast only fits
        // the pointer type of Image, and the levels are only read.
        levels.push_back(Image{const_cast<unsigned char*>(level), width, height, 1, PixelFormat::Rgba8});
        // Levels follow one another without gaps, for example in a 5x3 image with 3 levels they
        // are 5x3, 2x1 and 1x1 at byte offsets 0, 60 and 68. The size_t cast keeps the product
        // from overflowing int.
        level += static_cast<size_t>(width) * height * 4;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return levels;
}

}  // namespace

bool create(const Image& image, Texture2D& out) {
    if (!isRgba8Level(image)) return false;
    const std::vector<Image> levels = levelsOf(image);
    // A chained filter is chosen only when more than one level exists, because a mipmap filter
    // over a one-level texture would read nothing more.
    return createFromLevels(levels.data(), int(levels.size()),
                            levels.size() > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST, out);
}

bool createWithLevels(const Image& image, const Image& smaller, Texture2D& out) {
    if (!isRgba8Level(image)) return false;
    // Level 0 is taken as a single level, so any mip levels stored after the image's own pixels
    // are ignored here.
    std::vector<Image> levels{Image{image.data, image.width, image.height, 1, PixelFormat::Rgba8}};
    if (isRgba8Level(smaller)) {
        const std::vector<Image> rest = levelsOf(smaller);
        levels.insert(levels.end(), rest.begin(), rest.end());
    }
    // Each level must be exactly max(1, half) of the one before: 100x60 followed by 50x30 passes,
    // while 49x30 returns false before anything is created.
    for (size_t i = 1; i < levels.size(); ++i)
        if (levels[i].width != std::max(1, levels[i - 1].width / 2) ||
            levels[i].height != std::max(1, levels[i - 1].height / 2))
            return false;
    // A plain nearest filter keeps the texture's own sampling on level 0; the smaller levels are
    // reached only through a minifying sampler.
    return createFromLevels(levels.data(), int(levels.size()), GL_NEAREST, out);
}

void update(const Texture2D& texture, const Image& image) {
    // With no texture, a wrong format or no pixels the call does nothing, and it reports nothing.
    if (texture.id == 0 || image.format != PixelFormat::Rgba8 || !image.data) return;
    if (image.width != texture.width || image.height != texture.height) return;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only level 0 is replaced, so levels made earlier keep the old picture until buildMipmaps
    // runs again.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.data);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool allocate(int width, int height, Texture2D& out) {
    if (width < 1 || height < 1) return false;
    GlErrors::clearPending();
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return false;
    glBindTexture(GL_TEXTURE_2D, id);
    // A null pointer allocates storage without giving it pixels; updateRows fills it afterwards.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        return false;
    }
    out = Texture2D{id, width, height, 1, PixelFormat::Rgba8};
    TraceLog::info("TEXTURE: [ID %u] Texture loaded successfully (%dx%d | R8G8B8A8 | 1 mipmaps)", id, width, height);
    return true;
}

void updateRows(const Texture2D& texture, const Image& image, int firstRow, int rowCount) {
    if (texture.id == 0 || image.format != PixelFormat::Rgba8 || !image.data) return;
    if (image.width != texture.width || image.height != texture.height) return;
    // The band must lie inside the picture: for height 100, rows 90 + 10 pass and rows 90 + 11 are
    // ignored.
    if (firstRow < 0 || rowCount < 1 || firstRow + rowCount > image.height) return;
    // Texture row firstRow is fed from the same row of the image, which starts firstRow * width *
    // 4 bytes into its buffer.
    const unsigned char* rows = static_cast<const unsigned char*>(image.data) + size_t(firstRow) * image.width * 4;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, image.width, rowCount, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void unload(Texture2D& texture) {
    if (texture.id == 0) return;
    GLuint id = texture.id;
    glDeleteTextures(1, &id);
    TraceLog::info("TEXTURE: [ID %u] Unloaded texture data from VRAM (GPU)", id);
    // Resetting the record leaves id 0, so a second unload does nothing.
    texture = Texture2D{};
}

// This sets the texture's own wrap mode only; while a sampler object is bound to the unit, the
// sampler's wrap applies instead.
void setRepeat(const Texture2D& texture) {
    if (texture.id == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
}

namespace {

GLint glWrap(TextureWrap wrap) {
    switch (wrap) {
        case TextureWrap::MirroredRepeat: return GL_MIRRORED_REPEAT;
        case TextureWrap::ClampToEdge: return GL_CLAMP_TO_EDGE;
        // Any value not named above falls back to repeating.
        default: return GL_REPEAT;
    }
}

}  // namespace

unsigned createSampler(TextureWrap wrapS, TextureWrap wrapT) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    if (sampler == 0) return 0;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glWrap(wrapS));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glWrap(wrapT));
    // On a GL error the new sampler is deleted and 0 is returned, as if creation had failed.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteSamplers(1, &sampler);
        return 0;
    }
    return sampler;
}

// Sampler 0 unbinds the unit's sampler, so the texture's own parameters apply again.
void bindSampler(int unit, unsigned sampler) { glBindSampler(GLuint(unit), sampler); }

void deleteSampler(unsigned& sampler) {
    if (sampler == 0) return;
    GLuint id = sampler;
    glDeleteSamplers(1, &id);
    sampler = 0;
}

bool buildMipmaps(const Texture2D& texture) {
    if (texture.id == 0 || texture.width < 1 || texture.height < 1) return false;
    int levels = 1;
    // One level per halving of the longer side, down to 1: a 640x480 texture gets 10 levels (640,
    // 320, ... 5, 2, 1).
    for (int side = std::max(texture.width, texture.height); side > 1; side /= 2) ++levels;
    GlErrors::clearPending();
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The minifying filter is left as it is, so the texture's own sampling still reads only level
    // 0 after the chain is built.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A failure still leaves the new base and max level set on the texture.
    if (glGetError() != GL_NO_ERROR) return false;
    TraceLog::info("TEXTURE: [ID %u] Mipmaps generated automatically, total: %d", texture.id, levels);
    return true;
}

unsigned createMinifyingSampler() {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    if (sampler == 0) return 0;
    // Trilinear minification needs the smaller levels already filled, by createWithLevels or
    // buildMipmaps; unlike createSampler, no GL error check follows.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return sampler;
}

}  // namespace GpuTexture
