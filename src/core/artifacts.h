// Old-hardware artifacts on the cell image: colour banding, channel bleed
// between neighbours and per-pixel noise. Deterministic for a seed; never
// wraps around the image edges.
#pragma once

#include <array>
#include <cstdint>

#include "platform/image.h"

// The banding lookup: 32 levels for small amounts down to 4 at 1.
std::array<uint8_t, 256> bandingTable(float banding);

// Changes R, G and B of pixels with alpha other than 0, in place. Does
// nothing when every amount is at most 0 or the image is not a valid RGBA8
// image.
void applyArtifacts(Image& image, float banding, float channelBleed, float noise, int32_t seed);
