// The size bounds every image in the program stays within: the decoder
// rejects larger headers before allocating, and every pixel stage, reader and
// writer checks against these same numbers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/image.h"

namespace ImageLimits {
constexpr int maxSide = 16384;
constexpr int64_t maxPixels = 67108864;  // 64 Mi pixels

// The most an image file can need for the largest allowed image: 16-bit
// RGBA samples stored raw, with room for the format's own overhead. Reads
// refuse longer files before reading them.
constexpr int64_t maxFileBytes = maxPixels * 8 + (int64_t(64) << 20);

// 1 <= width, height <= maxSide and width x height <= maxPixels.
bool fits(int64_t width, int64_t height);

// What the user reads about an image of this size that is past the limits:
// its sides, or its megapixels, against the limit. Empty when neither is
// past them. The window and the batch say the same of the same file.
std::string tooLargeMessage(int width, int height);
}  // namespace ImageLimits

// Pixel data present and a size within ImageLimits; the format is not tested.
bool isValidImage(const Image& image);
// A valid image in RGBA8, the one layout the pixel stages work on.
bool isValidRgba8(const Image& image);
// Format 7 pixel data and both sides at least 1, whatever the size: the check
// of writers whose bounds are their own (file formats, scaled exports) and of
// the helpers they call.
bool hasRgba8Pixels(const Image& image);
