// Still-image decoding through stb_image, compiled privately in
// stb_decode.cpp so it cannot clash with another copy of the library.
#pragma once

#include <cstddef>
#include <cstdint>

struct DecodedPixels {
    void* pixels = nullptr;  // malloc'd; channels bytes per pixel
    int width = 0;
    int height = 0;
    int channels = 0;
};

namespace StbDecode {

// Side and pixel-count bounds checked before any pixels are allocated, so a
// hostile header cannot ask for gigabytes.
constexpr int maxSide = 16384;
constexpr int64_t maxPixels = 67108864;

// PNG, JPEG, BMP, TGA or the first frame of a GIF, in the file's own channel
// count. Empty when the data is not an image or is over the bounds.
DecodedPixels decode(const uint8_t* bytes, size_t size);

}  // namespace StbDecode
