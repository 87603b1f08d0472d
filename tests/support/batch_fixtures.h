// Image files for batch tests: busy photo-like pictures with many colours,
// written as PNG or JPEG, and flat pictures of a few colours.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/image.h"

namespace TestSupport {

// An opaque picture of smooth gradients, noise and hard edges (thousands of
// colours).
void writeSamplePng(const std::filesystem::path& path, int width, int height, unsigned seed = 1);
void writeSampleJpg(const std::filesystem::path& path, int width, int height, unsigned seed = 1);

// Stripes of the given colours (opaque).
void writeStripesPng(const std::filesystem::path& path, int width, int height, const std::vector<Color>& colors);

// A black 1-bit greyscale PNG, written a row at a time: a file of any size
// that costs little to make.
void writeBlackGreyPng(const std::filesystem::path& path, int width, int height);

}  // namespace TestSupport
