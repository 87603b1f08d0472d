// GPU textures on the current OpenGL context: RGBA8 only, nearest filtering
// (pixel art must stay sharp); a photo shown smaller than its size may be
// drawn through a minifying sampler over its mip levels. User-interface
// thread only.
#pragma once

#include "platform/image.h"
#include "platform/texture.h"

namespace GpuTexture {

// A new texture holding `image` (RGBA8, one level per mip the image has).
// False with `out` untouched when the image is not RGBA8 or the context
// refuses.
bool create(const Image& image, Texture2D& out);
// Replaces the pixels of level 0 in place; the sizes must match.
void update(const Texture2D& texture, const Image& image);
// An RGBA8 texture of that size whose pixels are not set yet, for uploads in
// row bands; nearest filtering, one level. False when the context refuses.
bool allocate(int width, int height, Texture2D& out);
// Replaces rows [firstRow, firstRow + rowCount) of level 0 from the same rows
// of `image`, which has the texture's size.
void updateRows(const Texture2D& texture, const Image& image, int firstRow, int rowCount);
// Deletes the texture and zeroes the record; nothing for id 0.
void unload(Texture2D& texture);
// Makes texture coordinates outside 0..1 repeat the texture (a pattern
// drawn over any area) instead of stretching its edge.
void setRepeat(const Texture2D& texture);

// Fills the texture's smaller levels from level 0, each half the last, down
// to one pixel, for a draw through a minifying sampler. The texture's own
// filtering stays nearest on level 0, so every other draw of it is as
// before. Run again after level 0 changes. False for id 0.
bool buildMipmaps(const Texture2D& texture);

// A sampler object for drawing a photo smaller than its size without
// moire: minification blends the two nearest mip levels (trilinear);
// magnification stays nearest, so zooming in shows whole pixels. 0 when the
// context refuses.
unsigned createMinifyingSampler();
void deleteSampler(unsigned& sampler);
// Binds a sampler to the texture unit the UI draws with, overriding the
// bound texture's own filtering until 0 is bound again.
void bindSampler(unsigned sampler);

}  // namespace GpuTexture
