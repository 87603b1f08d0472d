// BMP files built by hand, from the file format alone: any header the
// readers meet (OS/2 1.x, Windows 3 to 5), any bit depth, stored bottom-up
// or top-down; and a 4 x 2 picture of two palette colours (top row black,
// bottom row green) stored plain, RLE8 or RLE4, as paint programs write it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image.h"

namespace TestBmp {

struct Layout {
    uint32_t headerSize = 40;  // 12 (OS/2 1.x), 40, 56, 108 or 124
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    bool topDown = false;      // a negative height; OS/2 1.x sizes are unsigned
    // Red, green, blue and alpha: written after a 40-byte header when the
    // compression is bit fields, inside the larger headers always.
    std::array<uint32_t, 4> masks{};
    std::vector<Color> table;  // 3 bytes an entry after an OS/2 header, 4 after the others
};

// The whole file around `pixels`, which are stored as given.
inline std::vector<uint8_t> file(const Layout& layout, int width, int height, const std::vector<uint8_t>& pixels) {
    const bool os2 = layout.headerSize == 12;
    const bool topDown = layout.topDown && !os2;
    const uint32_t maskBytes = layout.headerSize == 40 && layout.compression == 3 ? 12 : 0;
    const uint32_t offset = 14 + layout.headerSize + maskBytes + uint32_t(layout.table.size()) * (os2 ? 3 : 4);
    std::vector<uint8_t> bytes;
    const auto put16 = [&](uint32_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    bytes.insert(bytes.end(), {'B', 'M'});
    put32(offset + uint32_t(pixels.size())), put32(0), put32(offset);
    put32(layout.headerSize);
    if (os2) {
        put16(uint32_t(width)), put16(uint32_t(height)), put16(1), put16(layout.bitsPerPixel);
    } else {
        put32(uint32_t(width)), put32(uint32_t(topDown ? -height : height)), put16(1);
        put16(layout.bitsPerPixel), put32(layout.compression), put32(uint32_t(pixels.size()));
        put32(2835), put32(2835), put32(uint32_t(layout.table.size())), put32(0);
    }
    if (maskBytes || layout.headerSize >= 56) put32(layout.masks[0]), put32(layout.masks[1]), put32(layout.masks[2]);
    if (layout.headerSize >= 56) put32(layout.masks[3]);
    if (layout.headerSize >= 108) {
        put32(0x73524742);                        // sRGB
        bytes.resize(bytes.size() + 36 + 12, 0);  // end points and gammas, unused in sRGB
    }
    if (layout.headerSize == 124) put32(4), put32(0), put32(0), put32(0);  // intent, no profile
    for (const Color& c : layout.table) {
        bytes.insert(bytes.end(), {c.b, c.g, c.r});
        if (!os2) bytes.push_back(0);
    }
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

// Uncompressed rows of `value(x, y)`, a table index or a pixel of
// bitsPerPixel bits (little-endian), in the layout's row order, each padded
// to 4 bytes.
inline std::vector<uint8_t> rows(const Layout& layout, int width, int height,
                                 const std::function<uint32_t(int x, int y)>& value) {
    const int bits = layout.bitsPerPixel;
    const bool topDown = layout.topDown && layout.headerSize != 12;
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    std::vector<uint8_t> pixels(stride * size_t(height), 0);
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        uint8_t* out = pixels.data() + size_t(row) * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            if (bits < 8) {
                const int shift = 8 - bits - (x * bits) % 8;
                out[x * bits / 8] |= uint8_t(v << shift);
            } else {
                for (int b = 0; b < bits / 8; ++b)
                    out[size_t(x) * size_t(bits / 8) + size_t(b)] = uint8_t(v >> (8 * b));
            }
        }
    }
    return pixels;
}

// A BITMAPINFOHEADER BMP of 4 x 2 pixels with `compression` (0 none, 1 RLE8,
// 2 RLE4) over the pixel bytes as given.
inline std::vector<uint8_t> paletteBmp(uint32_t compression, uint16_t bitsPerPixel,
                                       const std::vector<uint8_t>& pixels) {
    const Layout layout{40, bitsPerPixel, compression, false, {}, {Color{0, 0, 0, 0}, Color{30, 200, 40, 0}}};
    return file(layout, 4, 2, pixels);
}

// Rows bottom up, each padded to 4 bytes.
inline std::vector<uint8_t> plain() { return paletteBmp(0, 8, {1, 1, 1, 1, 0, 0, 0, 0}); }
// Runs of 4: green, end of line, black, end of bitmap.
inline std::vector<uint8_t> rle8() { return paletteBmp(1, 8, {4, 1, 0, 0, 4, 0, 0, 1}); }
inline std::vector<uint8_t> rle4() { return paletteBmp(2, 4, {4, 0x11, 0, 0, 4, 0x00, 0, 1}); }

inline std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The headers of a 24-bit BMP of any size without its pixels: enough for a
// header probe, nothing to decode.
inline std::string headerOnly(int width, int height, uint32_t headerSize = 40, bool topDown = false,
                              uint32_t compression = 0) {
    return asText(file(Layout{headerSize, 24, compression, topDown, {}, {}}, width, height, {}));
}

}  // namespace TestBmp
