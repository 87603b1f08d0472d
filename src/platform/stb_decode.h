// Still-image decoding through stb_image, compiled privately in
// stb_decode.cpp, the program's one build of the library (the GIF frame
// stepper of gif_frames.h lives there too).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/decoded_pixels.h"

namespace StbDecode {

// A true-colour or grey TGA or the first frame of a GIF, in the file's own
// channel count. No pixels, and the cause, when the data is not an image, is
// damaged (a TGA too when its pixels end early), or its header is beyond
// ImageLimits, which is checked before any pixels are allocated so a hostile
// header cannot ask for gigabytes.
DecodedPixels decode(const uint8_t* bytes, size_t size);

}  // namespace StbDecode
