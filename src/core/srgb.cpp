/*
 * Converts between 8-bit sRGB and linear light through two tables. Each is built on first use by a
 * function-local static, whose initialisation the language makes thread-safe. Decoding is a
 * 256-entry lookup; encoding quantises the linear value into 4096 steps and reads back the stored
 * byte.
 */
#include "core/srgb.h"

#include <array>
#include <cmath>

const float* srgbToLinearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            // Standard sRGB decoding: a linear segment below 0.04045 and a 2.4 power above it.
            t[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table.data();
}

namespace {

const std::array<uint8_t, 4097>& linearToSrgbTable() {
    static const std::array<uint8_t, 4097> table = [] {
        std::array<uint8_t, 4097> t{};
        for (int i = 0; i <= 4096; ++i) {
            const double c = i / 4096.0;
            double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
            s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
            // Rounds to the nearest byte.
            t[size_t(i)] = uint8_t(s * 255.0 + 0.5);
        }
        return t;
    }();
    return table;
}

}  // namespace

uint8_t linearToSrgb8(float linear) {
    // NaN fails both comparisons and lands on 0.
    float x = linear > 0.0f ? linear : 0.0f;
    if (x > 1.0f) x = 1.0f;
    // x lies in [0, 1], so the index runs 0..4096, which fits the 4097 entries; a linear value of
    // 0.5 reads entry 2048.
    return linearToSrgbTable()[size_t(int(x * 4096.0f + 0.5f))];
}
