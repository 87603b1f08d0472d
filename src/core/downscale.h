// Reduces an image to one pixel per grid cell with one of the five methods
// (Box, Nearest, Most common, K-Centroid, Detail).
#pragma once

#include <cstdint>
#include <vector>

#include "core/cell_grid.h"
#include "core/processing_settings.h"
#include "platform/image.h"
#include "platform/owned_image.h"

// Returns a columns x rows RGBA8 image. `method` is a DownscaleMethod value
// (anything else reduces like Box); `linear` averages Box cells in linear
// light; `wrap` lets Detail's neighbourhood wrap around the grid's edges.
// Empty when the source is not RGBA8 with pixels, the grid does not cover the
// source exactly, or memory runs out. Cell rows may run on several threads;
// the result is the same for any thread count.
OwnedImage downscaleOverGrid(const Image& source, const CellGrid& grid, DownscaleMethod method, bool linear, bool wrap);

// downscaleOverGrid for a source that arrives row by row, top to bottom, as
// a decoder produces it: only the source rows of the cell row being filled
// are held. The cells are the same to the byte as downscaleOverGrid's for
// the same pixels. Only methods that read nothing beyond one cell row's
// source rows qualify: Box (plain or linear) and Nearest.
class RowDownscaler {
public:
    static bool handles(DownscaleMethod method);

    // Prepares for a width x height RGBA8 source. False when the method does
    // not qualify, the grid does not cover the source or memory runs out.
    bool start(const CellGrid& grid, DownscaleMethod method, bool linear, int32_t width, int32_t height);
    // Source row `y` (width x 4 bytes); rows must come in order, each once.
    void addRow(int32_t y, const uint8_t* rgba);
    // The cell rows reduced so far (each complete once its last source row
    // has arrived), and the pixels of one of them (columns x 4 bytes), which
    // a caller may change before finish().
    int finishedCellRows() const { return cellRow_; }
    uint8_t* cellRowPixels(int j) const;
    // The cells once every row has arrived; empty when rows were missing,
    // out of order or start failed.
    OwnedImage finish();

private:
    CellGrid grid_;
    DownscaleMethod method_ = DownscaleMethod::Box;
    bool linear_ = false;
    int32_t width_ = 0;
    int cellRow_ = 0;
    int32_t nextRow_ = 0;
    bool failed_ = true;
    std::vector<uint8_t> band_;
    OwnedImage out_;
};
