// The process-wide blue-noise threshold image of the Blue Noise dither. It
// is written only while no processing runs (start-up, batch start,
// shutdown), so worker threads read it without a lock.
#pragma once

#include "platform/image.h"

// Replaces the image with the file at `path` (decoded by its extension,
// converted to RGBA8). On failure the image stays empty, a warning is
// logged and the result is false.
bool loadBlueNoise(const char* path);

// Frees the image.
void unloadBlueNoise();

// The loaded image; no pixel data when none is loaded.
const Image& blueNoiseImage();
