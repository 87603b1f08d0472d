/*
 * Geometric edits on RGBA8 source images: crop, quarter-turn rotation, flips and a perspective
 * rip. Each writes into a fresh image from allocImage and gives an empty image on a rejected input
 * or a failed allocation. applyTransform sends one SourceEdit to the matching function; the rip
 * clamps its corners into the image before calling warpQuad. Pixels move as whole 32-bit words
 * addressed through pixelRow. Rotation and flips split the output rows over threads, and each
 * worker writes only its own rows while reading the shared source.
 */
#include "core/source_transforms.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/image_resize.h"
#include "core/parallel_rows.h"
#include "core/transform_image.h"
#include "core/warp_quad.h"

namespace {

// Rows are addressed with no padding: row r starts r*width pixels in, so in a 1000-wide image row
// 3 starts at pixel 3000. The size_t product keeps large images from overflowing int.
const uint32_t* pixelRow(const Image& image, int row) {
    return static_cast<const uint32_t*>(image.data) + size_t(row) * size_t(image.width);
}

uint32_t* pixelRow(Image& image, int row) {
    return static_cast<uint32_t*>(image.data) + size_t(row) * size_t(image.width);
}

}  // namespace

OwnedImage cropImage(const Image& source, int x, int y, int width, int height) {
    if (!TransformImage::isAcceptedSource(source)) return {};
    // 64-bit sums: an edit made in code may carry any 32-bit values.
    if (x < 0 || y < 0 || width < 1 || height < 1) return {};
    // The far edges may equal the source size: x=2 and width=8 on a 10-wide image pass, because 10
    // is not greater than 10.
    if (int64_t(x) + width > source.width || int64_t(y) + height > source.height) return {};
    OwnedImage out = allocImage(width, height);
    if (out.empty()) return {};
    for (int row = 0; row < height; ++row) {
        // Each output row is width*4 bytes, copied from source row y+row starting at pixel x.
        std::memcpy(pixelRow(out.image, row), pixelRow(source, y + row) + x, size_t(width) * 4);
    }
    return out;
}

OwnedImage rotateQuarterTurns(const Image& source, int turns) {
    if (!TransformImage::isAcceptedSource(source) || turns < 1 || turns > 3) return {};
    const int w = source.width;
    const int h = source.height;
    // A half turn keeps the shape, while one or three turns swap the sides, so a 4x2 source gives
    // a 2x4 result.
    OwnedImage out = turns == 2 ? allocImage(w, h) : allocImage(h, w);
    if (out.empty()) return {};
    const uint32_t* src = static_cast<const uint32_t*>(source.data);
    const size_t stride = size_t(w);
    const int outW = out.width();
    parallelRows(out.height(), int64_t(w) * h, [&](int firstRow, int lastRow) {
        for (int row = firstRow; row < lastRow; ++row) {
            uint32_t* dst = pixelRow(out.image, row);
            if (turns == 1) {
                // Clockwise: output (row, col) takes source row h-1-col at column row, so with h=3
                // output column 0 reads source row 2.
                for (int col = 0; col < outW; ++col) dst[col] = src[size_t(h - 1 - col) * stride + size_t(row)];
            } else if (turns == 2) {
                // A half turn reverses both the row order and the pixel order within each row.
                const uint32_t* s = src + size_t(h - 1 - row) * stride;
                for (int col = 0; col < outW; ++col) dst[col] = s[w - 1 - col];
            } else {
                // Counter-clockwise: output row 0 is the source's last column, read from the top
                // down.
                for (int col = 0; col < outW; ++col) dst[col] = src[size_t(col) * stride + size_t(w - 1 - row)];
            }
        }
    });
    return out;
}

OwnedImage flipImage(const Image& source, bool horizontal) {
    if (!TransformImage::isAcceptedSource(source)) return {};
    const int w = source.width;
    const int h = source.height;
    OwnedImage out = allocImage(w, h);
    if (out.empty()) return {};
    parallelRows(h, int64_t(w) * h, [&](int firstRow, int lastRow) {
        for (int row = firstRow; row < lastRow; ++row) {
            uint32_t* dst = pixelRow(out.image, row);
            if (horizontal) {
                const uint32_t* s = pixelRow(source, row);
                for (int col = 0; col < w; ++col) dst[col] = s[w - 1 - col];
            } else {
                // A vertical flip copies whole rows, so output row 0 is source row h-1.
                std::memcpy(dst, pixelRow(source, h - 1 - row), size_t(w) * 4);
            }
        }
    });
    return out;
}

OwnedImage applyTransform(const Image& source, const SourceEdit& edit) {
    switch (edit.op) {
        case SourceEditOp::Rip: {
            if (!TransformImage::isAcceptedSource(source)) return {};
            QuadCorners quad;
            const double w = double(source.width);
            const double h = double(source.height);
            for (int k = 0; k < 4; ++k) {
                // NaN stays NaN here and fails the quad test.
                quad.x[k] = std::clamp(edit.cornersX[k], 0.0, w);
                quad.y[k] = std::clamp(edit.cornersY[k], 0.0, h);
            }
            // Output size and filter come straight from the edit. A size that allocImage refuses
            // gives an empty image, and the null cancel flag means the warp always runs to the
            // end.
            return warpQuad(source, quad, edit.width, edit.height, edit.filter, nullptr);
        }
        case SourceEditOp::Crop: return cropImage(source, edit.x, edit.y, edit.width, edit.height);
        case SourceEditOp::Rotate: return rotateQuarterTurns(source, edit.quarterTurns);
        case SourceEditOp::FlipHorizontal: return flipImage(source, true);
        case SourceEditOp::FlipVertical: return flipImage(source, false);
        // Any op not listed above gives an empty image.
        default: return {};
    }
}
