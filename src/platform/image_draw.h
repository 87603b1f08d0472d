// Drawing into RGBA8 images on the CPU: filled rectangles and one image
// composited over another. Everything is clipped to the target; other
// layouts are left untouched.
#pragma once

#include "platform/image.h"

namespace ImageDraw {

// `color` composited over one pixel (source-over, straight alpha).
Color blendOver(Color dst, Color src);

// Sets every pixel of the rectangle to `color` (no blending).
void fillRect(Image& target, int x, int y, int width, int height, Color color);

// Composites `source` (RGBA8) over `target` with its top-left corner at (x, y).
void drawImage(Image& target, const Image& source, int x, int y);

// Composites `color` over one pixel when it lies inside the image.
void blendPixel(Image& target, int x, int y, Color color);

}  // namespace ImageDraw
