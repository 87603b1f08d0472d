// The terms every animation effect shares: the phase of a frame in its loop,
// rounding, whole cycles per loop and channel scaling. Single precision
// throughout, so that frames come out the same on every machine.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/image.h"
#include "platform/image_limits.h"

namespace EffectMath {

// ((n + i mod n) mod n) / n, 0 for n <= 1: from 0 up to (n - 1) / n.
inline float phase(int i, int n) {
    if (n <= 1) return 0.0f;
    const int wrapped = ((n + i % n) % n);
    return float(wrapped) / float(n);
}

// The nearest integer, halves away from zero; held inside the int range.
inline int nearest(float x) {
    if (!(x == x)) return 0;
    const float r = std::round(x);
    if (r >= 2147483520.0f) return INT_MAX;
    if (r <= -2147483648.0f) return INT_MIN;
    return int(r);
}

// Truncation toward zero, held inside the int64 range.
inline int64_t truncated(float x) {
    if (!(x == x)) return 0;
    if (x >= 9.2e18f) return INT64_MAX;
    if (x <= -9.2e18f) return INT64_MIN;
    return int64_t(x);
}

// Whole cycles per loop, at least one.
inline int cycles(float speed) { return std::max(1, nearest(speed)); }

inline float frac(float w) { return w - std::floor(w); }

// 0 up to 1 and back over t in 0..1.
inline float tri(float t) { return t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t; }

inline uint8_t scaleChannel(uint8_t v, float f) {
    const float x = float(v) * f;
    if (x < 0.0f) return 0;
    if (x > 255.0f) return 255;
    return uint8_t(std::floor(x + 0.5f));
}

inline void scaleRgb(Color& c, float f) {
    c.r = scaleChannel(c.r, f);
    c.g = scaleChannel(c.g, f);
    c.b = scaleChannel(c.b, f);
}

inline int64_t pixelCount(const Image& image) { return int64_t(image.width) * int64_t(image.height); }

}  // namespace EffectMath
