/*
 * Colour maths on sRGB floats. The sRGB transfer curve, used in both directions, feeds the WCAG
 * luminance and the OKLab conversion. mixOklab interpolates in OKLab and clamps on the way back to
 * sRGB. ensureContrast searches by halving along a straight sRGB line toward black or white until
 * the required contrast is reached.
 */
#include "app/settings/theme_colors.h"

#include <algorithm>
#include <cmath>

namespace ThemeColors {
namespace {

// sRGB decoding to linear light: a straight segment below 0.04045, the 2.4 power curve above it.
float linearise(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// The inverse of linearise, with its break at 0.0031308 in linear terms.
float encode(float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

struct Lab {
    float l, a, b;
};

// Linear RGB goes to a cone-like space, is cube-rooted, then mixed into L, a and b.
Lab toOklab(Rgb c) {
    const float r = linearise(c.r), g = linearise(c.g), b = linearise(c.b);
    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Rgb fromOklab(Lab lab) {
    const float l_ = lab.l + 0.3963377774f * lab.a + 0.2158037573f * lab.b;
    const float m_ = lab.l - 0.1055613458f * lab.a - 0.0638541728f * lab.b;
    const float s_ = lab.l - 0.0894841775f * lab.a - 1.2914855480f * lab.b;
    // Cubing undoes toOklab's cube root; a mix that leaves the sRGB gamut comes back with its
    // channels clamped.
    const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    const auto channel = [](float linear) { return encode(std::clamp(linear, 0.0f, 1.0f)); };
    return {channel(4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s),
            channel(-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s),
            channel(-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s)};
}

Rgb lerp(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

}  // namespace

Rgb fromHex(unsigned hex) {
    return {float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f, float(hex & 0xFF) / 255.0f};
}

float relativeLuminance(Rgb c) {
    return 0.2126f * linearise(c.r) + 0.7152f * linearise(c.g) + 0.0722f * linearise(c.b);
}

// Example: white (1.0) on black (0.0) gives 1.05 / 0.05 = 21, the top of the range.
float contrastRatio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

float contrastBetween(Rgb a, Rgb b) { return contrastRatio(relativeLuminance(a), relativeLuminance(b)); }

Rgb mixOklab(Rgb a, Rgb b, float t) {
    const Lab x = toOklab(a), y = toOklab(b);
    return fromOklab({x.l + (y.l - x.l) * t, x.a + (y.a - x.a) * t, x.b + (y.b - x.b) * t});
}

Rgb ensureContrast(Rgb fg, Rgb bg, float minimum) {
    if (contrastBetween(fg, bg) >= minimum) return fg;
    const Rgb white{1, 1, 1}, black{0, 0, 0};
    const Rgb target = contrastBetween(white, bg) >= contrastBetween(black, bg) ? white : black;
    float low = 0.0f, high = 1.0f;
    // Each halving keeps high at a blend that reaches the minimum; 18 halvings leave an interval
    // under 4e-6. When even the target falls short, high stays 1 and the target itself is
    // returned.
    for (int i = 0; i < 18; ++i) {
        const float mid = (low + high) * 0.5f;
        if (contrastBetween(lerp(fg, target, mid), bg) >= minimum) high = mid;
        else low = mid;
    }
    // high is returned rather than mid because high is the end known to meet the minimum.
    return lerp(fg, target, high);
}

Rgb over(Rgb c, float alpha, Rgb background) { return lerp(background, c, alpha); }

}  // namespace ThemeColors
