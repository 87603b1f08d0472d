// Make-seamless stage: makes a texture tile without a visible seam before it
// is pixelated. Blend cross-fades each edge band with the content half a
// period away; Balance keeps the content and spreads the colour difference
// across each seam, slowly varying parts over wide bands and quickly varying
// parts over narrow ones.
#pragma once

#include <cstdint>
#include <vector>

#include "core/processing_settings.h"
#include "platform/image.h"

namespace Seamless {

// One band of the Balance correction: `values` (R, G, B per edge sample) is
// spread over `size` pixels from each edge with the falloff `weights`.
struct BalanceLevel {
    int32_t size = 0;
    std::vector<float> values;
    std::vector<float> weights;
};

// Mixes `own` (weight a of 256, 0 <= a < 256) with `other`, weighted by alpha
// so that a transparent pixel lends no colour. RGBA bytes in, RGBA bytes out.
void blendPixel(const uint8_t* own, const uint8_t* other, int a, uint8_t* out);

// Mean over the 2r + 1 samples around each of `count` samples (3 floats each),
// indices taken modulo `count`.
std::vector<float> circularBoxMean(const std::vector<float>& samples, int count, int radius);

// Splits the edge differences (3 floats per sample) into levels whose values
// add up to the differences; `span` is the image length across the seam.
std::vector<BalanceLevel> buildBalanceLevels(const std::vector<float>& differences, int count, int span);

}  // namespace Seamless

// Any mode but Off and Blend balances; percent is the Blend band width
// (clamped to 1..50); an axis out of range is both. X (left meets
// right) runs before Y (top meets bottom). Anything that is not a valid RGBA8
// image is left untouched; a memory failure ends the stage silently.
void makeSeamless(Image& image, SeamlessMode mode, int32_t percent, SeamlessAxis axis);
