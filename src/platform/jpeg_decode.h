// JPEG decoding through libjpeg-turbo's TurboJPEG API: gray files give one
// channel, everything else RGB (CMYK and YCCK converted as stb_image did).
// Progressive files past the library's scan limit are refused, so a file of
// thousands of tiny scans cannot keep the decoder busy for minutes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/image.h"

namespace JpegDecode {

// True when the bytes start with a JPEG start-of-image marker.
bool hasSignature(const uint8_t* bytes, size_t size);

// Format 1 or 4 pixels (PixelMemory), or an empty image for damaged or
// truncated data (the library's warnings count as failures) or a header
// beyond ImageLimits, which is checked before any pixels are allocated.
Image decode(const uint8_t* bytes, size_t size);

}  // namespace JpegDecode
