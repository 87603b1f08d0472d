// The limits every animation respects, shared by the readers and writers of
// frame sequences: each frame within ImageLimits, plus these for the whole.
#pragma once

#include <cstdint>
#include <string>

#include "platform/image_limits.h"

namespace FrameLimits {
constexpr uint64_t maxFrames = 2000;
constexpr uint64_t maxBytes = 1073741824;  // all frames together, RGBA8
constexpr int64_t maxRenderedPixels = 33554432;  // one frame an animation render makes
}  // namespace FrameLimits

// True when `count` frames of width x height are allowed. Otherwise false,
// with the translated reason stored through `error` when it is not null.
// A count of 0 passes.
bool checkFrameLimits(int width, int height, uint64_t count, std::string* error);
