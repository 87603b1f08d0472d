// Reduces an image to one pixel per grid cell with one of the five methods
// (Box, Nearest, Most common, K-Centroid, Detail).
#pragma once

#include <cstdint>

#include "core/cell_grid.h"
#include "platform/image.h"

// Returns a columns x rows RGBA8 image. `method` is a DownscaleMethod value
// (anything else reduces like Box); `linear` averages Box cells in linear
// light; `wrap` lets Detail's neighbourhood wrap around the grid's edges.
// Empty when the source is not RGBA8 with pixels, the grid does not cover the
// source exactly, or memory runs out. Cell rows may run on several threads;
// the result is the same for any thread count.
Image downscaleOverGrid(const Image& source, const CellGrid& grid, int32_t method, bool linear, bool wrap);
