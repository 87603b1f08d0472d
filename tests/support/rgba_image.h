// Small RGBA8 fixtures for pixel tests. The images own their pixels and
// free them when they go out of scope.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "support/owned_image.h"

namespace TestImages {

// The tests' one owning image type.
using TestImage = ::TestImage;

// width x height of one colour.
TestImage filled(int width, int height, Color color);
// Row after row from a list of width x height colours.
TestImage fromPixels(int width, int height, std::initializer_list<Color> pixels);
// A deterministic busy picture (gradients, noise, hard edges, soft alpha).
TestImage photoLike(int width, int height, uint32_t seed);

}  // namespace TestImages
