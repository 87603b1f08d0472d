// A GPU texture as the window's code refers to it. Zero id means none.
#pragma once

#include "platform/image.h"

struct Texture2D {
    unsigned id = 0;
    int width = 0;
    int height = 0;
    int mipmaps = 0;
    PixelFormat format = PixelFormat::Unknown;
    // A texture standing for a larger picture of uniform cells, one texel a
    // cell: the cell's size in picture pixels, and how far the first cell
    // reaches left of and above the picture (a grid offset). 1 and 0 for a
    // texture of one texel a pixel.
    int cellWidth = 1;
    int cellHeight = 1;
    int cellOffsetX = 0;
    int cellOffsetY = 0;
};
