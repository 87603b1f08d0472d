// What the whole-image decoders of this layer give back: the pixels in the
// file's own channel count, or none and the cause.
#pragma once

#include "platform/decode_failure.h"

struct DecodedPixels {
    void* pixels = nullptr;  // PixelMemory; channels bytes per pixel
    int width = 0;
    int height = 0;
    int channels = 0;
    DecodeFailure failure = DecodeFailure::None;  // why there are no pixels
};
