// Small-patch removal on the cell image: every 4-connected region of one colour
// (equal R, G and B) with at most N pixels takes the colour that borders it
// along the most pixel sides. Pixels with alpha 0 belong to no region, never
// change and never count as a border.
#pragma once

#include <cstdint>

#include "platform/image.h"

// One pass, deciding every region on the image as it was when the pass began.
// `maxSize` is at most 4. True when some region was repainted.
bool removeSmallPatchesPass(uint8_t* pixels, int width, int height, int maxSize, bool wrap);

// Up to four passes, stopping after a pass that changes nothing. Nothing when
// maxSize < 1 or the image is not a valid RGBA8 image; sizes above 4 count as
// 4. With `wrap`, regions and neighbours continue across the image edges.
// A memory failure ends the loop silently, keeping the passes already made.
void removeSmallPatches(Image& image, int maxSize, bool wrap);
