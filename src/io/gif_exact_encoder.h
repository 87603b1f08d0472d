// The GIF writer that keeps every colour exactly: used when each frame has
// at most 256 colours counting one slot for transparency. One global colour
// table when all frames together fit in 256 entries, a local table per frame
// otherwise. Pure; any number may run at once.
#pragma once

#include <cstdint>
#include <vector>

#include "io/encode_frames.h"
#include "platform/image.h"

// A frame's opaque colours and whether it has transparent pixels.
struct GifFramePalette {
    std::vector<uint32_t> colors;  // R | G << 8 | B << 16, first-seen order
    bool hasTransparent = false;   // some pixel has alpha below 128
};

namespace GifExact {
constexpr int alphaThreshold = 128;  // alpha below this is transparent
}  // namespace GifExact

// Fills `out` from an RGBA8 frame, pixels in row-major order; alpha is
// ignored for opaque pixels. False as soon as the frame needs more than 256
// table entries (its colours plus one for transparency); `hasTransparent` is
// then only known for the pixels read so far.
bool collectGifFramePalette(const Image& frame, GifFramePalette& out);

// The whole GIF89a file, or empty when the input does not fit (counts or
// sizes differ, a pixel's colour is missing from its palette, a palette needs
// more than 256 entries, an unsupported scale) or `progress` cancels.
// `delays` are hundredths of a second (low 16 bits written); `playCount` 0
// plays forever and 1 writes no looping extension.
std::vector<uint8_t> encodeGifExactPalette(const std::vector<Image>& frames,
                                           const std::vector<GifFramePalette>& palettes,
                                           const std::vector<int>& delays, int playCount, int scale,
                                           const EncodeProgress& progress);
