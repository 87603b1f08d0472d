// The cell grid over a source image: which source columns and rows each
// output pixel covers, built from the pixel-size or output-size settings.
#pragma once

#include <cstdint>
#include <vector>

#include "core/processing_settings.h"

// Each axis holds cells + 1 strictly ascending edges from 0 to the source
// size; cell column i covers source columns [xEdges[i], xEdges[i+1]).
// An axis without entries has no cells.
struct CellGrid {
    std::vector<int32_t> xEdges;
    std::vector<int32_t> yEdges;

    int columns() const { return xEdges.empty() ? 0 : int(xEdges.size()) - 1; }
    int rows() const { return yEdges.empty() ? 0 : int(yEdges.size()) - 1; }
    // Every cell one pixel (an axis without entries counts as 1:1).
    bool isOneToOne() const;
};

// min(cells, size) cells (at least 1) of sizes differing by at most one
// pixel; empty when size < 1.
std::vector<int32_t> makeEvenEdges(int32_t size, int32_t cells);

// Blocks of `block` pixels shifted by `offset`, with partial cells at both
// ends; empty when size < 1.
std::vector<int32_t> makeFixedEdges(int32_t size, int32_t block, int32_t offset);

// Both axes with makeFixedEdges; empty when width or height is below 1.
CellGrid makeFixedGrid(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight,
                       int32_t offsetX, int32_t offsetY);

// The grid the settings ask for over a width x height source. Never more
// cells than source pixels on an axis; empty when a side is below 1.
CellGrid buildCellGrid(int32_t width, int32_t height, const ProcessingSettings& settings);

// True when both axes run strictly upwards from 0 to exactly width and height
// with at least one cell; the reductions refuse any other grid.
bool gridCovers(const CellGrid& grid, int32_t width, int32_t height);
