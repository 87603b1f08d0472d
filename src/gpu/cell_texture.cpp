#include "gpu/cell_texture.h"

#include <algorithm>

namespace CellTexture {
namespace {

struct Axis {
    int cell = 1;
    int offset = 0;
};

// Edges 0 = e0 < e1 < ... < en = size of cells `cell` wide starting
// `offset` before 0: e_i = i * cell - offset for 0 < i < n, the last cell
// (en - e(n-1)) at most `cell`.
std::optional<Axis> axisLattice(std::span<const int32_t> edges) {
    if (edges.size() < 2 || edges.front() != 0) return std::nullopt;
    const size_t cells = edges.size() - 1;
    const int64_t size = edges.back();
    if (size < 1) return std::nullopt;
    if (cells == 1) return Axis{int(size), 0};
    // Two cells: the larger is whole (the other is cut by an edge).
    const int64_t cell = cells >= 3 ? int64_t(edges[2]) - edges[1] : std::max<int64_t>(edges[1], size - edges[1]);
    const int64_t offset = cell - edges[1];
    if (cell < 1 || offset < 0 || offset >= cell) return std::nullopt;
    for (size_t i = 1; i < cells; ++i)
        if (edges[i] != int64_t(i) * cell - offset) return std::nullopt;
    const int64_t lastStart = int64_t(cells - 1) * cell - offset;
    if (size <= lastStart || size > lastStart + cell) return std::nullopt;
    return Axis{int(cell), int(offset)};
}

}  // namespace

std::optional<Lattice> regularLattice(std::span<const int32_t> columnEdges, std::span<const int32_t> rowEdges) {
    const std::optional<Axis> x = axisLattice(columnEdges);
    const std::optional<Axis> y = axisLattice(rowEdges);
    if (!x || !y) return std::nullopt;
    return Lattice{x->cell, y->cell, x->offset, y->offset};
}

void setLattice(Texture2D& texture, const Lattice& lattice) {
    texture.cellWidth = lattice.cellWidth;
    texture.cellHeight = lattice.cellHeight;
    texture.cellOffsetX = lattice.offsetX;
    texture.cellOffsetY = lattice.offsetY;
}

Span pictureSpan(const Texture2D& texture, int pictureWidth, int pictureHeight) {
    const bool perPixel =
        texture.cellWidth <= 1 && texture.cellHeight <= 1 && texture.cellOffsetX == 0 && texture.cellOffsetY == 0;
    if (perPixel || texture.width < 1 || texture.height < 1) return Span{};
    // Picture pixel x lies (x + offset) / cell texels in.
    const double across = double(texture.width) * std::max(texture.cellWidth, 1);
    const double down = double(texture.height) * std::max(texture.cellHeight, 1);
    return Span{float(texture.cellOffsetX / across), float(texture.cellOffsetY / down),
                float((pictureWidth + texture.cellOffsetX) / across),
                float((pictureHeight + texture.cellOffsetY) / down)};
}

}  // namespace CellTexture
