// PNG decoding through libspng. Rows are decoded one at a time (all seven
// passes first for an interlaced file), so a caller that folds rows as they
// come never holds the whole image. The layout and values match what the
// program got from stb_image before: palettes and tRNS become RGB(A) or
// gray + alpha, 16-bit samples keep their high byte, gamma is not applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/decode_rows.h"

namespace PngDecode {

// True when the bytes start with the PNG signature.
bool hasSignature(const uint8_t* bytes, size_t size);

// Decodes from memory or from an open file (read from its current
// position). The header is checked against ImageLimits before `begin` and
// before any pixel memory is taken. False for damaged or truncated data,
// an oversized header, or when `begin` refuses. With `asRgba8` the rows may
// come as RGBA8 already (4 channels), converted as ensureRgba8 converts.
bool decodeBytes(const uint8_t* bytes, size_t size, const DecodeRows& rows);
bool decodeFile(FILE* file, const DecodeRows& rows, bool asRgba8 = false);

}  // namespace PngDecode
