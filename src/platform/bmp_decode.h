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

// The most bytes from the file's start that readSize reads: the file
// header and the largest info header.
constexpr size_t sizeHeaderBytes = 14 + 124;

// The width and height of a BMP whose headers the reader takes, whatever
// its size (a size beyond ImageLimits too); false for any header decode
// refuses for another cause (run-length compression among them). Needs
// the file's first sizeHeaderBytes, or the whole file when it is shorter.
bool readSize(const uint8_t* bytes, size_t size, int& width, int& height);

// The image in RGB, or RGBA when the file stores alpha. A table index past
// the file's colour table is black. No pixels, and the cause: RleBmp for
// run-length compression; TooLarge for a size beyond ImageLimits, found
// before any pixels are allocated; Damaged for any other header it does not
// take or pixel data that ends before the last row's pixels.
DecodedPixels decode(const uint8_t* bytes, size_t size);

}  // namespace BmpDecode
