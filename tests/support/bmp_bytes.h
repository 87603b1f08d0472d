// BMP files built by hand, from the file format alone: a 4 x 2 picture of
// two palette colours (top row black, bottom row green) stored plain, RLE8
// or RLE4, as paint programs write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestBmp {

// A BITMAPINFOHEADER BMP of 4 x 2 pixels with `compression` (0 none, 1 RLE8,
// 2 RLE4) over the pixel bytes as given.
inline std::vector<uint8_t> paletteBmp(uint32_t compression, uint16_t bitsPerPixel, const std::vector<uint8_t>& pixels) {
    const uint32_t offset = 14 + 40 + 2 * 4;
    const uint32_t fileSize = offset + uint32_t(pixels.size());
    std::vector<uint8_t> bytes;
    const auto put16 = [&](uint32_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    bytes.insert(bytes.end(), {'B', 'M'});
    put32(fileSize), put32(0), put32(offset);
    put32(40), put32(4), put32(2), put16(1), put16(bitsPerPixel), put32(compression);
    put32(uint32_t(pixels.size())), put32(2835), put32(2835), put32(2), put32(0);
    bytes.insert(bytes.end(), {0, 0, 0, 0, 40, 200, 30, 0});  // black, then green (BGR0)
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

// Rows bottom up, each padded to 4 bytes.
inline std::vector<uint8_t> plain() { return paletteBmp(0, 8, {1, 1, 1, 1, 0, 0, 0, 0}); }
// Runs of 4: green, end of line, black, end of bitmap.
inline std::vector<uint8_t> rle8() { return paletteBmp(1, 8, {4, 1, 0, 0, 4, 0, 0, 1}); }
inline std::vector<uint8_t> rle4() { return paletteBmp(2, 4, {4, 0x11, 0, 0, 4, 0x00, 0, 1}); }

inline std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace TestBmp
