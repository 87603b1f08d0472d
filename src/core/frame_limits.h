// The limits every animation respects, shared by the readers and writers of
// frame sequences.
#pragma once

#include <cstdint>
#include <string>

namespace FrameLimits {
constexpr int maxSide = 16384;
constexpr uint64_t maxPixels = 67108864;
constexpr uint64_t maxFrames = 2000;
constexpr uint64_t maxBytes = 1073741824;  // all frames together, RGBA8
}  // namespace FrameLimits

// True when `count` frames of width x height are allowed. Otherwise false,
// with the translated reason stored through `error` when it is not null.
// A count of 0 passes.
bool checkFrameLimits(int width, int height, uint64_t count, std::string* error);
