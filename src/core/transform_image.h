// What the geometric source transforms accept and produce: 8-bit RGBA images
// with one mip level, results within 16384 a side and 64 Mi pixels, pixels
// from the C allocator.
#pragma once

#include <cstdint>

#include "platform/image.h"

namespace TransformImage {

constexpr int64_t maxSide = 16384;
constexpr int64_t maxPixels = 67108864;

// Pixel data, both sides at least 1, RGBA8, at most one mip level.
bool isAcceptedSource(const Image& source);

bool fitsOutputLimits(int64_t width, int64_t height);

// An RGBA8 image of that size with uninitialised pixels, or an empty image
// when the size is outside the limits or memory runs out.
Image allocate(int width, int height);

}  // namespace TransformImage
