// Undoes the PNG row filters (None, Sub, Up, Average, Paeth). Each
// row depends on the one above it, so rows go one after the other; within a
// row the work runs a whole pixel at a time in vector registers, which is
// what keeps Average and Paeth (one pixel waits for the pixel to its left)
// from costing a chain of steps per byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PngUnfilter {

// Writes to `out` the `bytes` bytes of `filtered` (the filter type byte not
// included) with their filter undone. `above` is the unfiltered row above,
// all zeros for the first row. `bpp` is the bytes of one whole pixel, 1 for
// bit depths below 8 (1 to 8); `bytes` is a multiple of it. `out` may not
// overlap the other two: it is written ahead of where it is final, which is
// what lets a pixel go out in one store. False, with nothing written, for a
// filter type above 4 or a `bpp` outside 1..8.
bool unfilterRow(uint8_t filterType, const uint8_t* filtered, const uint8_t* above, uint8_t* out, size_t bytes,
                 int bpp);

}  // namespace PngUnfilter
