// Making RGBA8 images and the plain resamplers: painting cells back over
// their grid, whole-number upscale and nearest-neighbour resize.
#pragma once

#include <cstdint>

#include "core/cell_grid.h"
#include "platform/image.h"
#include "platform/owned_image.h"

// A new RGBA8 image with one level, not cleared; empty when the size is
// outside the image limits or memory runs out.
OwnedImage allocImage(int32_t width, int32_t height);

// Paints each pixel of `cells` (one per grid cell) over its cell's span; the
// result has the grid's full size. Empty unless `cells` is RGBA8 with exactly
// columns x rows pixels and the grid is a valid image size.
OwnedImage expandCellsToGrid(const Image& cells, const CellGrid& grid);

// Every pixel becomes a factor x factor block. Empty unless the image is RGBA8
// and the result stays within the image limits.
OwnedImage upscaleInteger(const Image& image, int32_t factor);

// A new image: an RGBA8 `image` resampled nearest-neighbour to any size
// within the image limits (ImageOps::resizeNearestInPlace changes a record of
// any layout in place instead). Empty for other layouts or sizes.
OwnedImage nearestResizedCopy(const Image& image, int32_t newWidth, int32_t newHeight);
