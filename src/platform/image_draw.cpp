/*
 * Draws into RGBA8 pixels on the CPU. fillRect overwrites a clipped rectangle, while drawImage and
 * blendPixel send each covered pixel through blendOver. Each entry point first requires
 * hasRgba8Pixels, then reaches rows through pixelRow.
 */
#include "platform/image_draw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/image_limits.h"

namespace {

// Rows are packed with no padding, so row y starts y * width pixels in. The product is formed in
// size_t so it cannot overflow int.
Color* pixelRow(const Image& image, int y) {
    return static_cast<Color*>(image.data) + size_t(y) * size_t(image.width);
}

}  // namespace

namespace ImageDraw {

Color blendOver(Color dst, Color src) {
    if (src.a == 255) return src;
    if (src.a == 0) return dst;
    // Weights scaled by 255 * 255 to stay in integers.
    const uint32_t srcWeight = uint32_t(src.a) * 255u;
    const uint32_t dstWeight = uint32_t(dst.a) * (255u - src.a);
    const uint32_t outWeight = srcWeight + dstWeight;
    if (outWeight == 0) return Color{};
    auto channel = [&](uint8_t s, uint8_t d) {
        // Adding outWeight / 2 rounds to the nearest value instead of truncating.
        return uint8_t((uint32_t(s) * srcWeight + uint32_t(d) * dstWeight + outWeight / 2) / outWeight);
    };
    return Color{channel(src.r, dst.r), channel(src.g, dst.g), channel(src.b, dst.b),
                 uint8_t((outWeight + 127u) / 255u)};
}

void fillRect(Image& target, int x, int y, int width, int height, Color color) {
    if (!hasRgba8Pixels(target) || width <= 0 || height <= 0) return;
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = int(std::min<int64_t>(target.width, int64_t(x) + width));
    const int y1 = int(std::min<int64_t>(target.height, int64_t(y) + height));
    // Plain copy with no blending: the colour's alpha replaces the target's.
    for (int row = y0; row < y1; ++row) std::fill(pixelRow(target, row) + x0, pixelRow(target, row) + x1, color);
}

void drawImage(Image& target, const Image& source, int x, int y) {
    if (!hasRgba8Pixels(target) || !hasRgba8Pixels(source)) return;
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    // int64_t keeps x + source.width from overflowing. A source wholly outside leaves x1 <= x0 or
    // y1 <= y0, and then no pixel is touched.
    const int x1 = int(std::min<int64_t>(target.width, int64_t(x) + source.width));
    const int y1 = int(std::min<int64_t>(target.height, int64_t(y) + source.height));
    for (int row = y0; row < y1; ++row) {
        Color* out = pixelRow(target, row);
        // row - y and col - x never go negative, because x0 >= x and y0 >= y. They stay below the
        // source's sides because x1 <= x + source.width.
        const Color* in = pixelRow(source, row - y);
        for (int col = x0; col < x1; ++col) out[col] = blendOver(out[col], in[col - x]);
    }
}

void blendPixel(Image& target, int x, int y, Color color) {
    // Coordinates outside the image are dropped, not clamped.
    if (!hasRgba8Pixels(target) || x < 0 || y < 0 || x >= target.width || y >= target.height) return;
    Color& p = pixelRow(target, y)[x];
    p = blendOver(p, color);
}

}  // namespace ImageDraw
