/*
 * Lays images out in equal cells of one RGBA8 sheet, row after row. The cell size is the largest
 * width and the largest height among images with pixels, taken separately. gridSheetFits checks
 * the sheet size in 64-bit arithmetic before composeGridSheet allocates a zeroed buffer, so empty
 * cells stay transparent black. Each image is then converted to RGBA8 if needed and copied row by
 * row into its cell, centred.
 */
#include "io/grid_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/image_records.h"
#include "platform/owned_image.h"

namespace GridSheet {
namespace {

bool hasPixels(const Image& image) { return image.data && image.width > 0 && image.height > 0; }

// Clamped in 64 bits, so a count above the int range does not wrap. The result is at most
// `columns`, so it fits an int; zero or negative columns become 1.
int clampColumns(int columns, int64_t count) { return int(std::clamp<int64_t>(columns, 1, count)); }

}  // namespace

bool gridSheetFits(int cellW, int cellH, int64_t count, int columns) {
    if (cellW < 1 || cellH < 1) return false;
    if (count <= 0 || count >= (int64_t(1) << 31)) return false;
    const int64_t cols = clampColumns(columns, count);
    // Rows round up: 10 images in 4 columns give 3 rows, the last holding 2.
    const int64_t rows = (count + cols - 1) / cols;
    const int64_t w = int64_t(cellW) * cols;
    const int64_t h = int64_t(cellH) * rows;
    return ImageLimits::fits(w, h);
}

OwnedImage composeGridSheet(const std::vector<Image>& images, int columns) {
    if (images.empty()) return OwnedImage{};
    int cellW = 0, cellH = 0;
    for (const Image& image : images) {
        if (!hasPixels(image)) continue;
        cellW = std::max(cellW, image.width);
        cellH = std::max(cellH, image.height);
    }
    // Every image lacked pixels, so there is no sheet to make.
    if (cellW == 0 || cellH == 0) return OwnedImage{};
    const int64_t count = int64_t(images.size());
    if (!gridSheetFits(cellW, cellH, count, columns)) return OwnedImage{};
    const int cols = clampColumns(columns, count);
    const int rows = int((count + cols - 1) / cols);

    const int sheetWidth = cellW * cols;
    const int sheetHeight = cellH * rows;
    // calloc zeroes the buffer, which is what leaves skipped cells and the margins around smaller
    // images transparent.
    OwnedImage sheet(Image{std::calloc(size_t(sheetWidth) * size_t(sheetHeight), 4), sheetWidth, sheetHeight, 1,
                           PixelFormat::Rgba8});
    if (sheet.empty()) return OwnedImage{};

    uint8_t* dst = static_cast<uint8_t*>(sheet.image.data);
    const size_t sheetStride = size_t(sheetWidth) * 4;
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        if (!hasPixels(image)) continue;
        // Other layouts are converted on a copy; the caller's image stays as it is.
        OwnedImage converted;
        const Image* rgba = &image;
        if (image.format != PixelFormat::Rgba8) {
            converted = copyAsRgba8(image);
            if (converted.empty()) return OwnedImage{};
            rgba = &converted.image;
        }
        // Centring offset within the cell. A 30-wide image in a 32-wide cell starts 1 pixel in; a
        // 31-wide one starts at 0, so an odd gap leaves its extra pixel on the right.
        const int x0 = cellW * int(i % size_t(cols)) + (cellW - rgba->width) / 2;
        const int y0 = cellH * int(i / size_t(cols)) + (cellH - rgba->height) / 2;
        const uint8_t* src = static_cast<const uint8_t*>(rgba->data);
        const size_t rowBytes = size_t(rgba->width) * 4;
        // Source rows are read as tightly packed at width x 4 bytes. Destination rows step by the
        // full sheet stride.
        for (int y = 0; y < rgba->height; ++y)
            std::memcpy(dst + size_t(y0 + y) * sheetStride + size_t(x0) * 4, src + size_t(y) * rowBytes, rowBytes);
    }
    return sheet;
}

}  // namespace GridSheet
