// Animated GIF89a files from equally sized frames. The dispatcher picks the
// exact writer when every frame fits a 256-entry table and the quantising
// writer otherwise; the two entries differ only in where the delays come
// from. Every function returns the whole file, or empty on any failure or
// cancel; none sets a message (callers report their own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/encode_frames.h"
#include "platform/image.h"

namespace GifEncoder {
constexpr size_t maxFramesAtFps = 120;
constexpr uint64_t maxPixelsAtFps = 33554432;  // all unscaled frames together
}  // namespace GifEncoder

// Hundredths of a second per frame at `fps` frames per second, adding up to
// the exact running time (30 fps gives 3, 3, 4, ...); at least 1 each, and 10
// each when fps <= 0.
std::vector<int> gifDelaysFromFps(size_t frameCount, int fps);

// Hundredths from millisecond durations, rounded on the running total so no
// error builds up (15 ms frames give 2, 1, 2, 1). A duration of 0 or less
// gives 0; any other at least 1.
std::vector<int> gifDelaysFromDurations(const std::vector<int>& durationsMs);

// `playCount` 0 plays forever, 1 once (no looping extension), n plays n
// times. `scale` is 1, 2, 4 or 8 (nearest neighbour). At most 120 frames and
// 32 Mi unscaled pixels in all.
std::vector<uint8_t> encodeGifAtFps(const std::vector<Image>& frames, int fps, int playCount, int scale,
                                    const EncodeProgress& progress);

// One duration in milliseconds per frame; the scaled frames must pass
// checkFrameLimits.
std::vector<uint8_t> encodeGifWithDurations(const std::vector<Image>& frames, const std::vector<int>& durationsMs,
                                            int playCount, int scale, const EncodeProgress& progress);

// The dispatcher: delays in hundredths, one per frame.
std::vector<uint8_t> encodeGif(const std::vector<Image>& frames, const std::vector<int>& delays, int playCount,
                               int scale, const EncodeProgress& progress);
