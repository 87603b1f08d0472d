// The four-cornered region of a perspective rip: its validity test and the
// projective map from the unit square onto it.
#pragma once

#include <array>

// Corner 0 becomes the output's top-left, 1 its top-right, 2 its
// bottom-right, 3 its bottom-left. Source pixel (i, j) covers
// [i, i+1) x [j, j+1).
struct QuadCorners {
    std::array<double, 4> x{};
    std::array<double, 4> y{};
};

// Row-ordered 3x3 matrix with the last entry fixed at 1: the unit-square
// point (u, v) maps to x = (a u + b v + c) / w, y = (d u + e v + f) / w with
// w = g u + h v + 1.
struct Homography {
    double a = 1.0, b = 0.0, c = 0.0;
    double d = 0.0, e = 1.0, f = 0.0;
    double g = 0.0, h = 0.0, i = 1.0;
};

// Finite, convex in either winding, no vanishing edge, no corner closer to
// 0 or 180 degrees than a sine of 0.002, and at least one square pixel.
bool isValidQuad(const QuadCorners& quad);

// False when the quad is not valid or the map is degenerate; `out` is then
// left unchanged.
bool quadToHomography(const QuadCorners& quad, Homography& out);

inline void mapUnitSquarePoint(const Homography& map, double u, double v, double& x, double& y) {
    const double w = map.g * u + map.h * v + map.i;
    x = (map.a * u + map.b * v + map.c) / w;
    y = (map.d * u + map.e * v + map.f) / w;
}
