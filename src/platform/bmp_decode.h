// BMP files, read by our own code: uncompressed 1, 4 and 8 bits with a
// colour table, 16 and 32 bits plain or with bit fields, and 24 bits, under
// the OS/2 1.x header or a Windows header of 40, 56, 108 or 124 bytes, with
// rows stored bottom-up or top-down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/decoded_pixels.h"

namespace BmpDecode {

// The "BM" a BMP file starts with.
bool hasSignature(const uint8_t* bytes, size_t size);

// The image in RGB, or RGBA when the file stores alpha. A table index past
// the file's colour table is black. No pixels, and the cause: RleBmp for
// run-length compression; TooLarge for a size beyond ImageLimits, found
// before any pixels are allocated; Damaged for any other header it does not
// take or pixel data that ends before the last row's pixels.
DecodedPixels decode(const uint8_t* bytes, size_t size);

}  // namespace BmpDecode
