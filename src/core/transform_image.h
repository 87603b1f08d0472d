// What the geometric source transforms accept: 8-bit RGBA images with one mip
// level. Their results come from allocImage, so they stay within the image
// limits and their pixels come from the C allocator.
#pragma once

#include "platform/image.h"

namespace TransformImage {

// Pixel data, both sides at least 1, RGBA8, at most one mip level.
bool isAcceptedSource(const Image& source);

}  // namespace TransformImage
