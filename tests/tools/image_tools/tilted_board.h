// A photo of an 8 x 8 checkerboard seen at an angle, for the rip tests:
// every pixel is mapped back onto the board through the inverse of the
// board's projective map. Squares are 20 and 235 grey, the rest 128.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "core/quad_geometry.h"
#include "support/test_images.h"

// `corners`: x of top-left, top-right, bottom-right, bottom-left, then their y.
inline TestImage tiltedBoardPhoto(int width, int height, const std::array<double, 8>& corners) {
    QuadCorners quad;
    for (size_t i = 0; i < 4; ++i) {
        quad.x[i] = corners[i];
        quad.y[i] = corners[4 + i];
    }
    Homography h;
    EXPECT_TRUE(quadToHomography(quad, h));
    // Inverse of [[a b c] [d e f] [g h i]] by its adjugate.
    const double m[9] = {h.a, h.b, h.c, h.d, h.e, h.f, h.g, h.h, h.i};
    const double inv[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                           m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                           m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    TestImage photo(width, height, Color{128, 128, 128, 255});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double w = inv[6] * px + inv[7] * py + inv[8];
            const double u = (inv[0] * px + inv[1] * py + inv[2]) / w;
            const double v = (inv[3] * px + inv[4] * py + inv[5]) / w;
            if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
            const bool dark = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 == 1;
            photo.set(x, y, dark ? Color{20, 20, 20, 255} : Color{235, 235, 235, 255});
        }
    return photo;
}
