// Colours handled as one 32-bit word: R in the lowest byte, A in the highest.
#pragma once

#include <cstdint>

#include "platform/image.h"
#include "platform/vec3.h"

using PackedColor = uint32_t;

inline PackedColor packColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}
inline PackedColor packColor(Color c) { return packColor(c.r, c.g, c.b, c.a); }
inline Color unpackColor(PackedColor p) {
    return Color{uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
}

// Each channel clamped to 0..1 (NaN counts as 0), scaled to a byte with
// rounding; alpha 255.
PackedColor vec3ToPacked(const Vec3& color);

// Per channel: integer part of (b - a) * t + a + 0.5, in float.
PackedColor lerpPackedColor(PackedColor a, PackedColor b, float t);
