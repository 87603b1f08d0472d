// The blue-noise threshold image of the Blue Noise dither. Whoever runs the
// pipeline loads it once (a batch run at its start) and hands it to every
// call; it is only read afterwards, so any number of threads may share it.
#pragma once

#include "platform/owned_image.h"

// The file at `path` (decoded by its extension, converted to RGBA8); the
// caller owns it. On failure the image has no pixels and a warning is
// logged; the Blue Noise dither then falls back to Bayer 8x8.
OwnedImage loadBlueNoise(const char* path);
