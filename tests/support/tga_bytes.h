// TGA files built by hand, from the file format alone: true-colour, grey or
// colour-mapped (grey, 15-, 16-, 24- or 32-bit map entries, the map starting at
// any index), stored plain or run-length encoded, from the top or the
// bottom row, each row from its left or right end, with or without the
// version 2 footer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image.h"

namespace TestTga {

struct Layout {
    uint8_t imageType = 2;      // 1 colour-mapped, 2 true-colour, 3 grey; 9, 10, 11 the same run-length encoded
    uint8_t bitsPerPixel = 24;  // of a pixel, or of a map index
    bool topDown = false;       // the first row stored is the top one
    std::vector<Color> map;     // the colour map, mapBits (8: grey, the green; 15, 16, 24 or 32) an entry
    uint8_t mapBits = 24;
    std::string id;           // the image ID field
    uint16_t firstIndex = 0;  // the index of the map's first entry
    bool footer = false;      // the version 2 footer, without extension or developer areas
    bool rightToLeft = false;  // each row stored from its right end
};

// A map entry of 15 or 16 bits: 5 bits a channel, red highest; the top bit
// set, which reads as opaque whether or not a reader takes it as alpha.
inline uint16_t mapEntry16(const Color& c) {
    return uint16_t(0x8000 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
}

// The file of `value(x, y)`: a map index, a grey level (16 bits: alpha in
// the high byte) or a 0xAARRGGBB pixel, stored little-endian in
// bitsPerPixel bits.
inline std::vector<uint8_t> file(const Layout& layout, int width, int height,
                                 const std::function<uint32_t(int x, int y)>& value) {
    std::vector<uint8_t> bytes;
    const auto put16 = [&](uint32_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const bool mapped = (layout.imageType & 7) == 1;
    bytes.push_back(uint8_t(layout.id.size()));
    bytes.push_back(mapped ? 1 : 0);
    bytes.push_back(layout.imageType);
    put16(mapped ? layout.firstIndex : 0), put16(mapped ? uint32_t(layout.map.size()) : 0);
    bytes.push_back(mapped ? layout.mapBits : 0);
    put16(0), put16(0), put16(uint32_t(width)), put16(uint32_t(height));
    bytes.push_back(layout.bitsPerPixel);
    const uint8_t alphaBits = layout.bitsPerPixel == 32 || (layout.bitsPerPixel == 16 && !mapped) ? 8 : 0;
    bytes.push_back(uint8_t(alphaBits | (layout.topDown ? 0x20 : 0) | (layout.rightToLeft ? 0x10 : 0)));
    bytes.insert(bytes.end(), layout.id.begin(), layout.id.end());
    if (mapped)
        for (const Color& c : layout.map) {
            if (layout.mapBits == 8) {
                bytes.push_back(c.g);
                continue;
            }
            if (layout.mapBits <= 16) {
                put16(mapEntry16(c));
                continue;
            }
            bytes.insert(bytes.end(), {c.b, c.g, c.r});
            if (layout.mapBits == 32) bytes.push_back(c.a);
        }

    std::vector<uint32_t> values;
    for (int row = 0; row < height; ++row)
        for (int i = 0; i < width; ++i)
            values.push_back(value(layout.rightToLeft ? width - 1 - i : i, layout.topDown ? row : height - 1 - row));
    const auto putValue = [&](uint32_t v) {
        for (int b = 0; b < layout.bitsPerPixel / 8; ++b) bytes.push_back(uint8_t(v >> (8 * b)));
    };
    const auto withFooter = [&] {
        if (!layout.footer) return bytes;
        bytes.resize(bytes.size() + 8, 0);  // no extension area, no developer area
        const char signature[] = "TRUEVISION-XFILE.";
        bytes.insert(bytes.end(), signature, signature + sizeof signature);
        return bytes;
    };
    if (layout.imageType < 8) {
        for (uint32_t v : values) putValue(v);
        return withFooter();
    }
    // Packets of at most 128 pixels: a run of one value repeated, or values
    // as they are; they run on across rows.
    const auto runFrom = [&](size_t i) {
        size_t n = 1;
        while (i + n < values.size() && n < 128 && values[i + n] == values[i]) ++n;
        return n;
    };
    for (size_t i = 0; i < values.size();) {
        if (const size_t run = runFrom(i); run > 1) {
            bytes.push_back(uint8_t(0x80 | (run - 1)));
            putValue(values[i]);
            i += run;
            continue;
        }
        size_t n = 1;
        while (i + n < values.size() && n < 128 && runFrom(i + n) == 1) ++n;
        bytes.push_back(uint8_t(n - 1));
        for (size_t k = 0; k < n; ++k) putValue(values[i + k]);
        i += n;
    }
    return withFooter();
}

// The header of a TGA of any size (`imageType` as in Layout) without its
// pixels: enough for a header probe, nothing to decode.
inline std::string headerOnly(int width, int height, uint8_t imageType = 2, uint8_t bitsPerPixel = 24) {
    const auto put16 = [](int v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    const bool mapped = (imageType & 7) == 1;
    // A one-entry map of 24 bits for a colour-mapped image.
    return std::string{0, char(mapped ? 1 : 0), char(imageType)} + put16(0) + put16(mapped ? 1 : 0) +
           char(mapped ? 24 : 0) + put16(0) + put16(0) + put16(width) + put16(height) + char(bitsPerPixel) + '\0';
}

}  // namespace TestTga
