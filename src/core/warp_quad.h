// The perspective rip: straightens a four-cornered region of an image into a
// rectangle, averaging supersampled kernel samples in premultiplied form.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/quad_geometry.h"
#include "core/source_edit.h"
#include "platform/image.h"
#include "platform/owned_image.h"

// Premultiplied sums: red*alpha, green*alpha, blue*alpha, alpha.
using KernelSums = std::array<double, 4>;

// Adds the pixel at (i, j), clamped into the image, with the given weight.
void accumulateTap(const uint8_t* pixels, int width, int height, int i, int j, double weight,
                   KernelSums& sums);

// Adds one kernel sample at source point (x, y) (pixel (i, j) covers
// [i, i+1) x [j, j+1)).
void sampleKernel(const uint8_t* pixels, int width, int height, double x, double y, WarpFilter filter,
                  KernelSums& sums);

struct WarpSamples {
    int x = 1;
    int y = 1;
};

// Samples per output pixel on each axis: as many as the longer opposite
// source edge has source pixels per output pixel, 1..4; nearest takes one.
WarpSamples warpSamplesPerAxis(const QuadCorners& quad, int outWidth, int outHeight, WarpFilter filter);

// A new outWidth x outHeight image, or an empty one on a bad source, an
// invalid quad, an output outside the size limits, failed allocation, or when
// `cancel` is set before the last row is done. Rows run in parallel.
OwnedImage warpQuad(const Image& source, const QuadCorners& quad, int outWidth, int outHeight, WarpFilter filter,
                    const std::atomic<bool>* cancel = nullptr);
