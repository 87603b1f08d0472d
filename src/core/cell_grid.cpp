/*
 * Builds edges per axis and combines them into a CellGrid. buildCellGrid uses even edges for an
 * output size, even edges at a rounded cell count for tile-safe grids, and offset fixed blocks
 * otherwise. gridCovers checks the ascending-edges rule that the reductions rely on.
 */
#include "core/cell_grid.h"

#include <algorithm>

bool CellGrid::isOneToOne() const {
    auto axisOneToOne = [](const std::vector<int32_t>& edges) {
        // With strictly ascending integer edges from 0, the last edge equals the cell count only
        // when every cell is one pixel wide.
        return edges.empty() || int64_t(edges.size()) - 1 == int64_t(edges.back());
    };
    return axisOneToOne(xEdges) && axisOneToOne(yEdges);
}

std::vector<int32_t> makeEvenEdges(int32_t size, int32_t cells) {
    std::vector<int32_t> edges;
    if (size < 1) return edges;
    const int64_t count = size < cells ? size : std::max(cells, 1);
    edges.resize(size_t(count) + 1);
    // Size 10 in 3 cells gives edges 0, 3, 6, 10.
    for (int64_t i = 0; i <= count; ++i) edges[size_t(i)] = int32_t(i * size / count);
    return edges;
}

std::vector<int32_t> makeFixedEdges(int32_t size, int32_t block, int32_t offset) {
    std::vector<int32_t> edges;
    if (size < 1) return edges;
    const int64_t b = std::max(block, 1);
    // d lies in 0 .. b - 1 even for negative offsets: block 4 with offset -1 gives 3.
    const int64_t d = ((offset % b) + b) % b;
    const int64_t count = (b + d + size - 1) / b;
    edges.resize(size_t(count) + 1);
    // Size 10, block 4 and d 1 give 3 cells with edges 0, 3, 7, 10: the first edge clamps from -1
    // to 0, and the last is cut to the size.
    for (int64_t i = 0; i < count; ++i) edges[size_t(i)] = int32_t(std::max<int64_t>(i * b - d, 0));
    edges[size_t(count)] = size;
    return edges;
}

CellGrid makeFixedGrid(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight,
                       int32_t offsetX, int32_t offsetY) {
    CellGrid grid;
    if (width < 1 || height < 1) return grid;
    grid.xEdges = makeFixedEdges(width, blockWidth, offsetX);
    grid.yEdges = makeFixedEdges(height, blockHeight, offsetY);
    return grid;
}

CellGrid buildCellGrid(int32_t width, int32_t height, const ProcessingSettings& settings) {
    CellGrid grid;
    if (width < 1 || height < 1) return grid;
    const int64_t w = width;
    const int64_t h = height;
    if (settings.sizeMode == SizeMode::OutputSize) {
        int64_t tw = std::clamp<int64_t>(settings.targetWidth, 1, w);
        int64_t th = std::clamp<int64_t>(settings.targetHeight, 1, h);
        if (settings.targetKeepAspect) {
            // Shrinks whichever target side is too large for the source's ratio: a 400 x 200
            // source asked for 100 x 100 gets 100 x 50.
            if (w * th < h * tw)
                tw = (w * th + h / 2) / h;
            else
                th = (h * tw + w / 2) / w;
            tw = std::clamp<int64_t>(tw, 1, w);
            th = std::clamp<int64_t>(th, 1, h);
        }
        grid.xEdges = makeEvenEdges(width, int32_t(tw));
        grid.yEdges = makeEvenEdges(height, int32_t(th));
        return grid;
    }
    const int32_t pw = settings.pixelSize > 1 ? settings.pixelSize : 1;
    const int32_t ph = settings.pixelHeight > 0 ? settings.pixelHeight : pw;
    if (settings.tileSafe) {
        // A whole number of near-equal cells, so the result tiles; offsets
        // would break that and are ignored.
        const int64_t columns = std::max<int64_t>((w + pw / 2) / pw, 1);
        const int64_t rows = std::max<int64_t>((h + ph / 2) / ph, 1);
        grid.xEdges = makeEvenEdges(width, int32_t(columns));
        grid.yEdges = makeEvenEdges(height, int32_t(rows));
        return grid;
    }
    return makeFixedGrid(width, height, pw, ph, settings.gridOffsetX, settings.gridOffsetY);
}

bool gridCovers(const CellGrid& grid, int32_t width, int32_t height) {
    auto axisCovers = [](const std::vector<int32_t>& edges, int32_t size) {
        // Fewer than two edges means no cell.
        if (edges.size() < 2 || edges.front() != 0 || edges.back() != size) return false;
        for (size_t i = 1; i < edges.size(); ++i)
            if (edges[i] <= edges[i - 1]) return false;
        return true;
    };
    return axisCovers(grid.xEdges, width) && axisCovers(grid.yEdges, height);
}
