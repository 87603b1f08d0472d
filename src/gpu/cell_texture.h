// A picture of uniform cells (a processed result) drawn from a texture of one
// texel per cell instead of one per picture pixel: drawn nearest and scaled
// up it shows the same, and it is a small fraction of the upload.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "gpu/texture.h"

namespace CellTexture {

struct Lattice {
    int cellWidth = 1;
    int cellHeight = 1;
    int offsetX = 0;  // how far the first cell reaches left of the picture
    int offsetY = 0;
};

// The lattice of a grid given by its column and row edges (0 .. the picture's
// size) when every cell is the same size, the first and last ones possibly
// cut by the picture's edge (a grid offset); none for any other grid.
std::optional<Lattice> regularLattice(std::span<const int32_t> columnEdges, std::span<const int32_t> rowEdges);

// Marks `texture` as standing for a picture of those cells.
void setLattice(Texture2D& texture, const Lattice& lattice);

// Texture coordinates of the picture's corners on `texture`: 0..1 for a
// texture of one texel a pixel; for a texture of cells, the part of its
// texels the picture covers.
struct Span {
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
};
Span pictureSpan(const Texture2D& texture, int pictureWidth, int pictureHeight);

}  // namespace CellTexture
