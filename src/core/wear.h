// Aged-material wear on the cell image: grime that darkens in blotches and
// streaks, and edge wear that fades pixels towards a pale worn colour where
// colours change. Deterministic for a seed; never wraps around the edges.
#pragma once

#include <cstdint>

#include "platform/image.h"

// Changes R, G and B of pixels with alpha other than 0, in place. Does
// nothing when both amounts are at most 0 or the image is not a valid RGBA8
// image. `scale` sizes the grime pattern (0.25..8).
void applyWear(Image& image, float grime, float edgeWear, int32_t seed, float scale);
