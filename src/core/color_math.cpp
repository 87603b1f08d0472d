/*
 * sRGB bytes reach OKLab through a linear table, a cone mix, a cube root and a second mix, with
 * the cube roots done four lanes at a time. Float input is rounded to bytes first, so both entry
 * points agree. The inverse from OKLab, HSV in both directions and hex text work alongside these.
 */
#include "core/color_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/srgb.h"

namespace {

int roundToChannel(float x) {
    const float v = x + 0.5f;
    // Also sends NaN and negative values to 0.
    if (!(v >= 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return int(v);
}

}  // namespace

uint8_t unitToByte(float v) {
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // 0.5 maps to 128; values outside 0..1 are clamped first.
    return uint8_t(int(c * 255.0f + 0.5f));
}

float fastCbrt(float x) {
    if (x <= 0.0f) return 0.0f;
    // Dividing the float's bit pattern by three gives a first guess, and two steps of y * (y³ +
    // 2x) / (2y³ + x) refine it.
    float y = std::bit_cast<float>(std::bit_cast<uint32_t>(x) / 3u + 709921077u);
    for (int step = 0; step < 2; ++step) {
        const float y3 = y * y * y;
        y = y * (y3 + 2.0f * x) / (2.0f * y3 + x);
    }
    return y;
}

namespace {

// The three cone responses travel as lanes of one vector (GCC/Clang vector
// extensions: SSE2 on x86-64): the same IEEE operations in the same order as
// the scalar forms, so the results are bit for bit those of fastCbrt, at a
// third of the instructions. OKLab matching converts every query, so this is
// its hot path.
typedef float Float4 __attribute__((vector_size(16)));
typedef uint32_t Uint4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// Lanes at or below 0 iterate on 1 instead (the guess for 0 would cube to a
// denormal, which is very slow) and are zeroed at the end.
inline Float4 fastCbrt4(Float4 x) {
    // A true comparison sets every bit of its lane, so the result serves as a mask.
    const Int4 positive = x > 0.0f;
    x = (Float4)(((Int4)x & positive) | ((Int4)Float4{1.0f, 1.0f, 1.0f, 1.0f} & ~positive));
    Float4 y = (Float4)((Uint4)x / 3u + 709921077u);
    for (int step = 0; step < 2; ++step) {
        const Float4 y3 = y * y * y;
        y = y * (y3 + 2.0f * x) / (2.0f * y3 + x);
    }
    // Masks the lanes that were at or below 0 back to 0.
    return (Float4)((Int4)y & positive);
}

inline Float4 coneRoots(float r, float g, float b) {
    // The fourth lane is unused and kept at 0.
    const Float4 m1r{0.4122214708f, 0.2119034982f, 0.0883024619f, 0.0f};
    const Float4 m1g{0.5363325363f, 0.6806995451f, 0.2817188376f, 0.0f};
    const Float4 m1b{0.0514459929f, 0.1073969566f, 0.6299787005f, 0.0f};
    return fastCbrt4(m1r * Float4{r, r, r, r} + m1g * Float4{g, g, g, g} + m1b * Float4{b, b, b, b});
}

inline Oklab labFromRoots(Float4 lms) {
    const Float4 m2l{0.2104542553f, 1.9779984951f, 0.0259040371f, 0.0f};
    const Float4 m2m{0.7936177850f, -2.4285922050f, 0.7827717662f, 0.0f};
    const Float4 m2s{-0.0040720468f, 0.4505937099f, -0.8086757660f, 0.0f};
    const float l = lms[0], m = lms[1], s = lms[2];
    const Float4 lab = m2l * Float4{l, l, l, l} + m2m * Float4{m, m, m, m} + m2s * Float4{s, s, s, s};
    return {lab[0], lab[1], lab[2]};
}

}  // namespace

Vec3 oklabConeRootsFromLinear(float r, float g, float b) {
    const Float4 lms = coneRoots(r, g, b);
    return {lms[0], lms[1], lms[2]};
}

Oklab oklabFromConeRoots(const Vec3& lms) { return labFromRoots(Float4{lms.x, lms.y, lms.z, 0.0f}); }

Oklab oklabFromSrgb8(int r, int g, int b) {
    const float* lin = srgbToLinearTable();
    // Masking to the low byte keeps each index inside the 256-entry table.
    return labFromRoots(coneRoots(lin[r & 0xFF], lin[g & 0xFF], lin[b & 0xFF]));
}

Oklab oklabFromSrgbFloat(float r, float g, float b) {
    // 127.6 becomes 128 and 300 becomes 255 before the byte path.
    return oklabFromSrgb8(roundToChannel(r), roundToChannel(g), roundToChannel(b));
}

Vec3 srgbFromOklab(const Oklab& lab) {
    // No transfer curve and no clamp are applied, so out-of-range results reach oklchToLinear
    // unchanged.
    float l = lab.L + 0.39633778f * lab.a + 0.21580376f * lab.b;
    float m = lab.L - 0.105561346f * lab.a - 0.06385417f * lab.b;
    float s = lab.L - 0.08948418f * lab.a - 1.2914855f * lab.b;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
            -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
            -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

LinearInGamut oklchToLinear(float L, float k, float cosH, float sinH) {
    LinearInGamut out;
    out.linear = srgbFromOklab({L, k * cosH, k * sinH});
    // Allows 0.001 beyond each end of 0..1.
    auto inside = [](float c) { return c >= -0.001f && c <= 1.001f; };
    out.inGamut = inside(out.linear.x) && inside(out.linear.y) && inside(out.linear.z);
    return out;
}

Hsv rgbToHsv(Color color) {
    const float r = color.r / 255.0f;
    const float g = color.g / 255.0f;
    const float b = color.b / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    Hsv hsv;
    hsv.v = max;
    hsv.s = max > 0.0f ? delta / max : 0.0f;
    if (delta <= 0.0f) {
        hsv.h = 0.0f;
    } else if (max == r) {
        // Adding 6 before fmod wraps negative hues: magenta (255, 0, 255) gives 5, then 300
        // degrees.
        hsv.h = std::fmod((g - b) / delta + 6.0f, 6.0f) * 60.0f;
    } else if (max == g) {
        hsv.h = ((b - r) / delta + 2.0f) * 60.0f;
    } else {
        hsv.h = ((r - g) / delta + 4.0f) * 60.0f;
    }
    return hsv;
}

Color hsvToRgb(const Hsv& hsv, uint8_t alpha) {
    // Wraps any hue into 0..360 before the sector math; -60 becomes 300.
    const float h = std::fmod(std::fmod(hsv.h, 360.0f) + 360.0f, 360.0f) / 60.0f;
    const float s = std::clamp(hsv.s, 0.0f, 1.0f);
    const float v = std::clamp(hsv.v, 0.0f, 1.0f);
    auto channel = [&](float n) {
        const float k = std::fmod(n + h, 6.0f);
        // For hue 0 at full s and v, red has k 5, which clamps to 0 and gives 255; green has k 3,
        // which clamps to 1 and gives 0.
        return unitToByte(v - v * s * std::clamp(std::min(k, 4.0f - k), 0.0f, 1.0f));
    };
    return Color{channel(5.0f), channel(3.0f), channel(1.0f), alpha};
}

std::string colorToHex(Color color) {
    // Nine characters for #RRGGBBAA plus the terminator.
    char text[10];
    if (color.a == 255)
        std::snprintf(text, sizeof text, "#%02X%02X%02X", color.r, color.g, color.b);
    else
        std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", color.r, color.g, color.b, color.a);
    return text;
}

bool samePaletteColors(const std::vector<Color>& a, const std::vector<Color>& b) {
    // True only for the same length and the same colours in the same order.
    return a == b;
}
