// Tangent-space normal maps: made from an image read as a height field, and
// brought back to unit length after pixelation has averaged them.
#pragma once

#include "platform/image.h"
#include "platform/owned_image.h"

// A new RGBA8 normal map of the image's size; the image
// may be in any layout. Strength steepens the normals (at least 0.01 is
// used); flipGreen points green down; wrap makes the height field tile.
// Empty when the image has no pixels, is outside the image limits or cannot
// be read as RGBA8.
OwnedImage normalMapFromHeight(const Image& height, float strength, bool flipGreen, bool wrap);

// Rescales every pixel's (R, G, B) vector to unit length in place; alpha
// stays. Does nothing unless the image is valid RGBA8.
void renormalizeNormalMap(Image& image);
