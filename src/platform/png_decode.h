// PNG decoding. libspng reads the header and the chunks before the image
// data. Then 8-bit and palette images that are not interlaced, up to
// PngInflate::wholeStreamLimit, are inflated in one call and unfiltered a
// row at a time (png_inflate.h, png_unfilter.h); everything else, and any
// stream that road does not take, libspng decodes a row at a time (all
// seven passes first for an interlaced file), holding only a row. Either
// way the rows are handed over one at a time, so a caller that folds them
// as they come never holds the whole image. The layout and values match
// what the program got from stb_image before: palettes and tRNS become
// RGB(A) or gray + alpha, 16-bit samples keep their high byte, gamma is not
// applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/decode_failure.h"
#include "platform/decode_rows.h"

namespace PngDecode {

// True when the bytes start with the PNG signature.
bool hasSignature(const uint8_t* bytes, size_t size);

// Decodes from memory or from an open file (read from its current
// position; left anywhere). The header is checked against ImageLimits
// before `begin` and before any pixel memory is taken. None on success,
// else the cause: damaged or truncated data, an oversized header, memory,
// or Stopped when `begin` or `row` refused. With `asRgba8` the rows may
// come as RGBA8 already (4 channels), converted as ensureRgba8 converts.
DecodeFailure decodeBytes(const uint8_t* bytes, size_t size, const DecodeRows& rows);
DecodeFailure decodeFile(FILE* file, const DecodeRows& rows, bool asRgba8 = false);

// The most the decoder holds at once besides the row it hands over (the
// whole-stream buffer, when the file goes that road), from the file's first
// bytes (the signature and IHDR, 33 bytes); 0 when they are not a PNG
// header.
size_t workingBytes(const uint8_t* head, size_t size);

}  // namespace PngDecode
