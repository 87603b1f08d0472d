// Gaussian-like blur made of three extended box passes per axis on
// premultiplied colour, and the unsharp mask built on it. The cost per pixel
// does not depend on the blur's width. Neighbours beyond an edge come from the
// opposite edge when `wrap` is set, else from the edge itself.
#pragma once

#include <cstdint>

#include "platform/image.h"

namespace Blur {

// One pass replaces each sample by
// scale * (sum of the 2 * innerRadius + 1 samples around it
//          + outerWeight * the two samples at distance innerRadius + 1).
struct Kernel {
    int innerRadius = 0;
    float outerWeight = 0.0f;
    float scale = 1.0f;
};

// The kernel whose three passes together have standard deviation `sigma`.
Kernel kernelFor(float sigma);

// One pass over a line of `count` single-channel samples.
void passLine(const uint16_t* in, uint16_t* out, int count, const Kernel& kernel, bool wrap);

}  // namespace Blur

// Blurs all four channels of an RGBA8 image in place; transparent pixels lend
// no colour to their neighbours. Anything that is not a valid RGBA8 image, or
// a sigma that is not a finite number, leaves the image untouched. Sigma is
// capped at 32768 (wider than any image). Memory failures and worker failures
// propagate; the image is only written once everything else succeeded.
void blurImage(Image& image, float sigma, bool wrap);

// The blur stage: sigma = 0.6 * blurRadius; nothing when blurRadius <= 0.
// Failures end the stage silently with the image unchanged.
void applyBlur(Image& image, float blurRadius, bool wrap);

// Unsharp mask with a blur of standard deviation `radius`: R, G and B of every
// pixel with alpha other than 0 move away from the blurred value by `amount`.
// Nothing when the amount or the radius is not above 0.
void applyPreSharpen(Image& image, float amount, float radius, bool wrap);
