/*
 * Builds RGBA8 results by painting one colour per grid cell. expandCellsToGrid does the painting,
 * and upscaleInteger feeds it the image itself as cells over a fixed grid. nearestResizedCopy
 * samples with its own index maps instead.
 */
#include "core/image_resize.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/image_records.h"
#include "core/parallel_rows.h"


OwnedImage allocImage(int32_t width, int32_t height) {
    if (!ImageLimits::fits(width, height)) return OwnedImage{};
    return ImageOps::allocateRgba8(width, height);
}

OwnedImage expandCellsToGrid(const Image& cells, const CellGrid& grid) {
    if (!hasRgba8Pixels(cells) || grid.columns() < 1 || grid.rows() < 1) return OwnedImage{};
    if (cells.width != grid.columns() || cells.height != grid.rows()) return OwnedImage{};
    // The last edge of each axis is the full size of the result.
    const int32_t width = grid.xEdges.back();
    const int32_t height = grid.yEdges.back();
    // Edges out of order would paint outside the result.
    if (!gridCovers(grid, width, height)) return OwnedImage{};
    OwnedImage out = allocImage(width, height);
    if (out.empty()) return out;

    const auto* cellPixels = static_cast<const uint32_t*>(cells.data);
    auto* outPixels = static_cast<uint32_t*>(out.image.data);
    const size_t rowBytes = size_t(width) * 4;
    // Work is split by grid rows, so each call writes only the pixel rows of its own bands.
    parallelRows(grid.rows(), int64_t(width) * height, [&](int firstRow, int lastRow) {
        for (int j = firstRow; j < lastRow; ++j) {
            const uint32_t* cellRow = cellPixels + size_t(j) * size_t(cells.width);
            uint32_t* first = outPixels + size_t(grid.yEdges[size_t(j)]) * size_t(width);
            // Each cell colour is filled across its x span on the band's top row; the loop below
            // copies that row to the band's other rows.
            for (int i = 0; i < grid.columns(); ++i)
                std::fill(first + grid.xEdges[size_t(i)], first + grid.xEdges[size_t(i) + 1], cellRow[i]);
            for (int32_t y = grid.yEdges[size_t(j)] + 1; y < grid.yEdges[size_t(j) + 1]; ++y)
                std::memcpy(outPixels + size_t(y) * size_t(width), first, rowBytes);
        }
    });
    return out;
}

OwnedImage upscaleInteger(const Image& image, int32_t factor) {
    if (!hasRgba8Pixels(image) || factor < 1) return OwnedImage{};
    // Widened to 64 bits so the product cannot wrap before the limit check.
    const int64_t width = int64_t(factor) * image.width;
    const int64_t height = int64_t(factor) * image.height;
    if (!ImageLimits::fits(width, height)) return OwnedImage{};
    return expandCellsToGrid(image, makeFixedGrid(int32_t(width), int32_t(height), factor, factor, 0, 0));
}

OwnedImage nearestResizedCopy(const Image& image, int32_t newWidth, int32_t newHeight) {
    if (!hasRgba8Pixels(image) || !ImageLimits::fits(newWidth, newHeight)) return OwnedImage{};
    std::vector<int32_t> sourceColumn(size_t(newWidth), 0);
    // Source column is floor(i * width / newWidth), computed once for all rows: width 3 resized to
    // 5 maps to columns 0, 0, 1, 1, 2.
    for (int32_t i = 0; i < newWidth; ++i) sourceColumn[size_t(i)] = int32_t(int64_t(i) * image.width / newWidth);
    OwnedImage out = allocImage(newWidth, newHeight);
    if (out.empty()) return out;
    const auto* in = static_cast<const uint32_t*>(image.data);
    auto* outPixels = static_cast<uint32_t*>(out.image.data);
    for (int32_t j = 0; j < newHeight; ++j) {
        // Rows are picked the same way, each output row copying from one source row.
        const uint32_t* sourceRow = in + size_t(int64_t(j) * image.height / newHeight) * size_t(image.width);
        uint32_t* row = outPixels + size_t(j) * size_t(newWidth);
        for (int32_t i = 0; i < newWidth; ++i) row[i] = sourceRow[sourceColumn[size_t(i)]];
    }
    return out;
}
