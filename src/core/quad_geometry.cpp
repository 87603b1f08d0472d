/*
 * Tests whether four corners form a usable quad and builds the projective map from the unit square
 * onto it; quadToHomography runs the test first, so only a passing quad gets a map.
 */
#include "core/quad_geometry.h"

#include <cmath>

bool isValidQuad(const QuadCorners& quad) {
    for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(quad.x[k]) || !std::isfinite(quad.y[k])) return false;
    }
    int positive = 0;
    for (int k = 0; k < 4; ++k) {
        // Edges k to k1 and k1 to k2 meet at corner k1. The cross product's sign gives the turn
        // and its size over the edge lengths gives the sine there; for (0,0),(1,0),(1,1),(0,1) the
        // first turn has cross 1.
        const int k1 = (k + 1) % 4;
        const int k2 = (k + 2) % 4;
        const double e1x = quad.x[k1] - quad.x[k];
        const double e1y = quad.y[k1] - quad.y[k];
        const double e2x = quad.x[k2] - quad.x[k1];
        const double e2y = quad.y[k2] - quad.y[k1];
        const double cross = e2y * e1x - e2x * e1y;
        const double lengths = std::hypot(e1x, e1y) * std::hypot(e2x, e2y);
        if (lengths < 0.01) return false;
        if (0.002 * lengths > std::fabs(cross)) return false;
        if (cross > 0.0) ++positive;
    }
    // A mix of signs means a reflex corner or a crossed quad.
    if (positive != 0 && positive != 4) return false;
    double twiceArea = 0.0;
    for (int k = 0; k < 4; ++k) {
        const int k1 = (k + 1) % 4;
        twiceArea += quad.x[k] * quad.y[k1] - quad.x[k1] * quad.y[k];
    }
    return 0.5 * std::fabs(twiceArea) >= 1.0;
}

bool quadToHomography(const QuadCorners& quad, Homography& out) {
    if (!isValidQuad(quad)) return false;
    const auto& x = quad.x;
    const auto& y = quad.y;
    // Both sums are 0 for a parallelogram, making g = h = 0: the rectangle (0,0),(w,0),(w,h),(0,h)
    // yields a = w, e = h and the rest 0.
    const double sumX = x[0] - x[1] + x[2] - x[3];
    const double sumY = y[0] - y[1] + y[2] - y[3];
    const double dx1 = x[1] - x[2];
    const double dx2 = x[3] - x[2];
    const double dy1 = y[1] - y[2];
    const double dy2 = y[3] - y[2];
    const double den = dx1 * dy2 - dx2 * dy1;
    if (den == 0.0) return false;
    Homography m;
    m.g = (sumX * dy2 - sumY * dx2) / den;
    m.h = (dx1 * sumY - dy1 * sumX) / den;
    m.a = x[1] - x[0] + m.g * x[1];
    m.b = x[3] - x[0] + m.h * x[3];
    m.c = x[0];
    m.d = y[1] - y[0] + m.g * y[1];
    m.e = y[3] - y[0] + m.h * y[3];
    m.f = y[0];
    m.i = 1.0;
    out = m;
    return true;
}
