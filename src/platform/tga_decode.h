// TGA headers, and colour-mapped TGA files read by our own code: 8- or
// 16-bit indices into a map of grey, 15-, 16-, 24- or 32-bit entries that
// may start at any index, stored plain or run-length encoded, top-down or
// bottom-up, each row from its left or right end. True-colour and grey files
// go to stb_image (stb_decode.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/decoded_pixels.h"

namespace TgaDecode {

// The fixed header every TGA starts with.
constexpr size_t headerBytes = 18;

// The width and height of a TGA whose header the readers take (true-colour,
// grey or colour-mapped, plain or run-length), whatever its size; false for
// any other header. A TGA has no signature, so a caller asks only of a file
// named as one.
bool readSize(const uint8_t* bytes, size_t size, int& width, int& height);

// Whether the header is one the readers take and stores each row from its
// right end, which stb_image does not turn round.
bool storedRightToLeft(const uint8_t* bytes, size_t size);
// Each row of the pixels turned end for end.
void mirrorRows(DecodedPixels& decoded);

// Whether the header names a colour-mapped image, the kind decode reads.
bool isColourMapped(const uint8_t* bytes, size_t size);

// A colour-mapped image in the channels of its map entries: grey (8 bits),
// RGB (15, 16 or 24 bits; the top bit of a 16-bit entry is not taken as
// alpha) or RGBA (32 bits). An index outside the map reads as its first
// entry. No pixels, and the cause: TooLarge for a size beyond ImageLimits,
// found before any pixels are allocated; Damaged for any other header it
// does not take, an empty map, or a map or pixels that end early.
DecodedPixels decode(const uint8_t* bytes, size_t size);

}  // namespace TgaDecode
