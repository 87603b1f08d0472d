// Still-image decoding through stb_image, compiled privately in
// stb_decode.cpp, the program's one build of the library (the GIF frame
// stepper of gif_frames.h lives there too).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/decode_failure.h"

struct DecodedPixels {
    void* pixels = nullptr;  // PixelMemory; channels bytes per pixel
    int width = 0;
    int height = 0;
    int channels = 0;
    DecodeFailure failure = DecodeFailure::None;  // why there are no pixels
};

namespace StbDecode {

// BMP, TGA or the first frame of a GIF, in the file's own channel
// count. No pixels, and the cause, when the data is not an image, is
// damaged, is a BMP the reader refuses, or its header is beyond
// ImageLimits, which is checked before any pixels are allocated so a hostile
// header cannot ask for gigabytes.
DecodedPixels decode(const uint8_t* bytes, size_t size);

// A BMP whose info header names RLE8 or RLE4 compression. stb_image reads
// uncompressed BMPs only (and bit fields at 16 and 32 bits).
bool isRleBmp(const uint8_t* bytes, size_t size);

}  // namespace StbDecode
