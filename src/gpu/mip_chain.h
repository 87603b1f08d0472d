// A large picture's smaller mip levels made on the processor, so a texture
// can start from a reduced level: uploading and clearing a full-size texture
// takes far longer on a software renderer than the screen needs at first.
//
// Level k is max(1, side >> k) on each side, down to 1 x 1 (the GL rule).
// Its texel (x, y) is the rounded mean of the picture's pixels in
// [x * bw, (x + 1) * bw) x [y * bh, (y + 1) * bh), where bw = 2^k until the
// width is down to one texel and then stays: a box of whole pixels, the
// leftover of an odd side falling off as the level sizes drop it. Every
// level is made from the picture's sums, so a level is the same whichever
// level a chain starts from.
#pragma once

#include "platform/image.h"
#include "platform/owned_image.h"

namespace MipChain {

// Levels down to 1 x 1, the full size included.
int levelCount(int width, int height);
// The size of `level` of a width x height picture.
void levelSize(int width, int height, int level, int& levelWidth, int& levelHeight);

// The coarsest level that is still at least `shownWidth` x `shownHeight`
// (so drawing it at that size only shrinks it); 0 when only the picture
// itself is.
int coarsestLevelCovering(int width, int height, float shownWidth, float shownHeight);

// Levels `first` .. the 1 x 1 one of an RGBA8 picture in one buffer, each
// after the one before (`mipmaps` their count), as GpuTexture::create takes
// them. Empty for an image that is not valid RGBA8, a level outside the
// chain, or when memory runs out.
OwnedImage build(const Image& picture, int first);

// Level `index` of a chain made by build (0: its first) and the levels after
// it (`mipmaps` their count), as a view into its buffer; no pixels for an
// index outside the chain.
Image level(const Image& chain, int index);

}  // namespace MipChain
