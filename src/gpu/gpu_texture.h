// GPU textures on the current OpenGL context: RGBA8 only, nearest filtering
// (pixel art must stay sharp); a photo shown smaller than its size may be
// drawn through a minifying sampler over its mip levels. User-interface
// thread only.
#pragma once

#include "gpu/texture.h"
#include "platform/image.h"
#include "platform/texture_ref.h"

namespace GpuTexture {

// A new texture holding `image` (RGBA8, one level per mip the image has).
// False with `out` untouched when the image is not RGBA8 or the context
// refuses.
bool create(const Image& image, Texture2D& out);
// A texture of `image` as level 0 and the levels in `smaller`'s buffer (as
// create takes them; each half the last, starting at half `image`) after it.
// Its own filtering stays nearest on level 0; a minifying sampler reads the
// rest. False with `out` untouched when a size does not follow or the context
// refuses; `smaller` without pixels gives one level.
bool createWithLevels(const Image& image, const Image& smaller, Texture2D& out);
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
// A sampler object with nearest filtering and these wraps: bound to a unit,
// it decides how any texture there is sampled, so a model's wrap holds for
// whichever texture (source, processed, preview) its map shows. 0 when the
// context refuses.
unsigned createSampler(TextureWrap wrapS, TextureWrap wrapT);
// Binds a sampler (0: the texture's own parameters) to texture unit `unit`.
void bindSampler(int unit, unsigned sampler);
// Deletes the sampler and zeroes the id; nothing for 0.
void deleteSampler(unsigned& sampler);

}  // namespace GpuTexture
