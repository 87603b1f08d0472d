/*
 * Per-pixel tone and colour stages that change RGBA8 images in place. Levels and the colour
 * adjustments first turn their parameters into 256-entry tables or curves, so the pixel loops are
 * mostly lookups. The hue shift instead works per pixel in a hexagonal hue model.
 * forEachVisiblePixel splits rows over threads and skips alpha-0 pixels, while
 * applyColorAdjustments walks every pixel on the calling thread. fastExp2 and fastLog2 feed the
 * gamma curve and the exposure factor.
 */
#include "core/tone_adjust.h"

#include <algorithm>
#include <cmath>

#include "core/image_records.h"
#include "core/parallel_rows.h"
#include "core/processing_settings.h"

namespace {

// NaN fails both comparisons and lands on 0.
float clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// Runs `adjust` on every pixel that is not fully transparent, rows split over
// threads; transparent pixels keep their hidden colour.
template <typename Adjust>
void forEachVisiblePixel(Image& image, Adjust adjust) {
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    const int width = image.width;
    parallelRows(image.height, int64_t(width) * image.height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            // Pixels are packed 4 bytes each with no row padding.
            uint8_t* p = pixels + size_t(y) * size_t(width) * 4;
            for (int x = 0; x < width; ++x, p += 4) {
                if (p[3] != 0) adjust(p);
            }
        }
    });
}

}  // namespace

namespace ToneAdjust {

float fastExp2(float x) {
    // x splits into a whole part a and a fraction f in [0, 1); the polynomial gives 2^f and
    // exp2(a) scales it. For x=2.5, a=2 and p≈1.4142, giving about 5.657.
    const float a = std::floor(x);
    const float f = x - a;
    const float p =
        1.0f + f * (0.6931472f + f * (0.2402265f + f * (0.0555041f + f * (0.0096181f + f * (0.0013333f + f * 0.000154f)))));
    // exp2 of a whole number is exact in double and, unlike ldexp, needs no
    // conversion of a possibly huge or NaN exponent to int.
    return float(double(p) * std::exp2(double(a)));
}

float fastLog2(float t) {
    int e = 0;
    // frexp writes t as m*2^e with m in [0.5, 1). log2(m) is 2*atanh(o)/ln2 - 0.5, with o built
    // around sqrt(1/2), and 2.88539 is 2/ln2. For t=0.25: m=0.5 and e=-1, the series gives -0.5,
    // and the sum is -0.5 - 0.5 - 1 = -2.
    const float m = float(std::frexp(double(t), &e));
    const float o = (m - 0.70710677f) / (m + 0.70710677f);
    const float q = o * o;
    return (((q / 7.0f + 0.2f) * q + 0.33333334f) * q + 1.0f) * (o * 2.88539f) - 0.5f + float(e);
}

uint8_t to8(float x) { return uint8_t(int(clamp01(x) * 255.0f + 0.5f)); }

void buildLevelsTable(float blackPoint, float whitePoint, float gamma, uint8_t table[256]) {
    // The range is at least one byte step, so the division stays defined when the white point is
    // not above the black point; black 0.5 with white 0.4 becomes a hard threshold.
    const float range = std::max(1.0f / 255.0f, whitePoint - blackPoint);
    // A gamma of exactly 1 skips the power and gives a plain linear stretch.
    const bool linear = gamma == 1.0f;
    // The exponent is 1/gamma, with gamma held at 0.01 or more. Gamma 2 lifts mid-tones: t=0.25
    // maps to 0.5.
    const float g = 1.0f / std::max(0.01f, gamma);
    for (int j = 0; j < 256; ++j) {
        const float t = (float(j) / 255.0f - blackPoint) / range;
        if (linear) {
            table[j] = to8(t);
            continue;
        }
        float v;
        // The ends are pinned so fastLog2 sees only values inside (0, 1).
        if (t <= 0.0f) v = 0.0f;
        else if (t >= 1.0f) v = 1.0f;
        else v = clamp01(fastExp2(fastLog2(t) * g));
        table[j] = uint8_t(int(v * 255.0f + 0.5f));
    }
}

}  // namespace ToneAdjust

void applyLevels(Image& image, float blackPoint, float whitePoint, float gamma) {
    if (!isValidRgba8(image)) return;
    uint8_t table[256];
    ToneAdjust::buildLevelsTable(blackPoint, whitePoint, gamma, table);
    forEachVisiblePixel(image, [&](uint8_t* p) {
        // Alpha is left as it is.
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    });
}

void applyHueShift(Image& image, float degrees) {
    if (!isValidRgba8(image) || !std::isfinite(degrees)) return;
    float s = degrees / 60.0f;
    // Wraps the shift into [0, 6) sixths of a turn: -90 degrees gives s=-1.5, which becomes -1.5 +
    // 6 = 4.5.
    s = s - 6.0f * std::floor(s / 6.0f);
    // Float rounding of very large shifts can leave s outside [0, 6); the
    // sector index below must stay in range.
    if (!(s >= 0.0f && s < 6.0f)) {
        // Retries in double; if even that lands outside the range, the shift becomes 0.
        s = float(std::fmod(double(degrees) / 60.0, 6.0));
        if (s < 0.0f) s += 6.0f;
        if (!(s >= 0.0f && s < 6.0f)) s = 0.0f;
    }
    forEachVisiblePixel(image, [&](uint8_t* p) {
        const int r = p[0], g = p[1], b = p[2];
        // Grey pixels have no hue, and skipping them keeps d above zero so inv is finite.
        if (r == g && g == b) return;
        const int mx = std::max(r, std::max(g, b));
        const int mn = std::min(r, std::min(g, b));
        const float d = float(mx - mn);
        const float inv = 1.0f / d;
        float h;
        // The hue is in sixths of a turn. The largest channel picks the band: [-1, 1] for red, [1,
        // 3] for green and [3, 5] for blue. After adding s the value is below 11, so a single wrap
        // is enough.
        if (mx == r) h = float(g - b) * inv;
        else if (mx == g) h = float(b - r) * inv + 2.0f;
        else h = float(r - g) * inv + 4.0f;
        h += s;
        if (h < 0.0f) h += 6.0f;
        if (h >= 6.0f) h -= 6.0f;
        // Guards against h rounding to exactly 6 after the wrap.
        const int u = std::min(int(h), 5);
        // f is the position inside the sector in channel units, so up rises from mn to mx and down
        // falls from mx to mn. Pure red shifted 120 degrees gives h=2, u=2 and f=0, which yields
        // (0, 255, 0).
        const float f = (h - float(u)) * d;
        const uint8_t up = uint8_t(int(float(mn) + f + 0.5f));
        const uint8_t down = uint8_t(int(float(mx) - f + 0.5f));
        const uint8_t hi = uint8_t(mx), lo = uint8_t(mn);
        switch (u) {
            case 0: p[0] = hi; p[1] = up; p[2] = lo; break;
            case 1: p[0] = down; p[1] = hi; p[2] = lo; break;
            case 2: p[0] = lo; p[1] = hi; p[2] = up; break;
            case 3: p[0] = lo; p[1] = down; p[2] = hi; break;
            case 4: p[0] = up; p[1] = lo; p[2] = hi; break;
            default: p[0] = hi; p[1] = lo; p[2] = down; break;
        }
    });
}

void applyColorAdjustments(Image& image, const ProcessingSettings& settings) {
    using ToneAdjust::to8;
    if (!isValidRgba8(image)) return;
    const float brightness = settings.brightness, contrast = settings.contrast, exposure = settings.exposure;
    const float saturation = settings.saturation, tintStrength = settings.tintStrength;
    const Vec3& tint = settings.tintColor;
    // Exposure is in stops: 1 doubles every value, and 0 skips the exp2.
    const float e = exposure == 0.0f ? 1.0f : ToneAdjust::fastExp2(exposure);
    // Contrast scales around 0.5 by (c+1)^2, so c=0 leaves the curve as it is and c=-1 flattens it
    // to 0.5.
    const float contrastScale = (contrast + 1.0f) * (contrast + 1.0f);
    float curve[256];
    for (int j = 0; j < 256; ++j) {
        // The curve is not clamped; only to8 clamps, after saturation and tint.
        const float v = float(j) / 255.0f * e + brightness;
        curve[j] = contrast == 0.0f ? v : (v - 0.5f) * contrastScale + 0.5f;
    }
    const bool tinted = tintStrength > 0.0f;
    // Each channel factor blends the tint colour with 1 by the strength: a (1, 0, 0) tint at 0.5
    // gives (1, 0.5, 0.5).
    const float k[3] = {tinted ? tintStrength * tint.x + (1.0f - tintStrength) : 1.0f,
                        tinted ? tintStrength * tint.y + (1.0f - tintStrength) : 1.0f,
                        tinted ? tintStrength * tint.z + (1.0f - tintStrength) : 1.0f};
    uint8_t* p = static_cast<uint8_t*>(image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    // With no saturation change, each channel depends only on itself, so three 256-entry tables
    // cover all pixels.
    if (saturation == 0.0f) {
        uint8_t table[3][256];
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 256; ++j) table[c][j] = to8(k[c] * curve[j]);
        // Every pixel is mapped, transparent ones included, on the calling thread.
        for (size_t i = 0; i < count; ++i, p += 4) {
            p[0] = table[0][p[0]];
            p[1] = table[1][p[1]];
            p[2] = table[2][p[2]];
        }
        return;
    }
    // m=0 (saturation -1) collapses each pixel to its luma, and m=2 doubles each channel's
    // distance from it.
    const float m = saturation + 1.0f;
    for (size_t i = 0; i < count; ++i, p += 4) {
        const float r = curve[p[0]], g = curve[p[1]], b = curve[p[2]];
        // Rec. 709 luma weights.
        const float luma = (g * 0.7152f + r * 0.2126f) + b * 0.0722f;
        p[0] = to8(((r - luma) * m + luma) * k[0]);
        p[1] = to8(((g - luma) * m + luma) * k[1]);
        p[2] = to8(((b - luma) * m + luma) * k[2]);
    }
}
