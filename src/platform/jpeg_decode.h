// JPEG decoding through libjpeg-turbo: whole images through its TurboJPEG
// API, rows through its scanline reader, which runs the same IDCT and
// upsampling, so both give the same bytes. Gray files give one channel,
// everything else RGB (CMYK and YCCK converted as stb_image did).
// Progressive files past the library's scan limit are refused, so a file of
// thousands of tiny scans cannot keep the decoder busy for minutes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/decode_failure.h"
#include "platform/decode_rows.h"
#include "platform/owned_image.h"

namespace JpegDecode {

// True when the bytes start with a JPEG start-of-image marker.
bool hasSignature(const uint8_t* bytes, size_t size);

// Format 1 or 4 pixels (PixelMemory) into `image`, or it stays empty and
// the cause is returned: damaged or truncated data (the library's warnings
// count as failures), a header beyond ImageLimits, which is checked before
// any pixels are allocated, or memory.
DecodeFailure decode(const uint8_t* bytes, size_t size, OwnedImage& image);

// The pixels of decode(), handed over a row at a time (1 or 3 channels), so
// a caller that folds rows as they come never holds the whole image (a
// progressive file still keeps its coefficients). Refuses what decode()
// refuses, before `begin` and before any pixel memory is taken; Stopped
// when `begin` or `row` stops it; Damaged too when the data turns out
// damaged after rows were handed over.
DecodeFailure decodeRows(const uint8_t* bytes, size_t size, const DecodeRows& rows);

}  // namespace JpegDecode
