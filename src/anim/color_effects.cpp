// Cycle and Dither: the effects that change colours where they are, and the
// palette matcher they share.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "anim/animation_effects.h"
#include "anim/effect_math.h"
#include "core/processing_settings.h"

using namespace EffectMath;

namespace {

// Rounds a value clamped to 0..1 to the nearest byte: 0.5 gives floor(127.5 + 0.5) = 128.
uint8_t toByte(float v) { return uint8_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)); }

// One channel of the HSL-to-RGB conversion; t is the hue shifted for that channel, wrapped once
// into 0..1, which is enough for shifts of one third.
float hueChannel(float p, float q, float t) {
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

// x mod n for a float count of steps, without leaving the integer range.
int wrapSteps(float x, int n) {
    // The remainder is taken on a double so a large turn count cannot overflow the int cast; a
    // negative remainder moves into 0..n-1: x -2.5, n 4 gives floor -3, then k 1.
    const double wrapped = std::fmod(double(std::floor(x)), double(n));
    int k = int(wrapped);
    if (k < 0) k += n;
    return k;
}

// Maps each visible pixel to its nearest palette index and replaces its RGB with the colour
// `shift` places further on, wrapping at the end of the palette; alpha is kept.
void rotatePalette(Image& image, float w, const CycleSettings& settings, const PaletteMatcher& matcher) {
    const std::vector<Color>& colors = matcher.colors();
    const int n = int(colors.size());
    const float r = std::clamp(settings.range, 0.0f, 1.0f);
    // The number of colours walked below full range: 8 colours at range 0.5 gives 4, and never
    // fewer than 1.
    const int steps = std::max(1, nearest(float(n) * r));
    int shift;
    // At full range the whole palette is walked: 8 colours at w 1.25 give wrapSteps(10, 8) = 2.
    if (settings.range >= 1.0f)
        shift = wrapSteps(float(n) * w, n);  // c whole turns per loop
    else
        shift = nearest(float(steps) * tri(frac(w))) % n;  // back and forth over `steps` colours
    auto* pixels = static_cast<Color*>(image.data);
    const int64_t count = pixelCount(image);
    for (int64_t p = 0; p < count; ++p) {
        Color& c = pixels[p];
        if (c.a == 0) continue;
        const int k = matcher.nearest(c.r, c.g, c.b);
        const Color& to = colors[size_t((k + shift) % n)];
        c.r = to.r;
        c.g = to.g;
        c.b = to.b;
    }
}

// Converts each visible pixel to HSL, adds the shift to the hue and converts back with the same
// alpha; at full range the shift is the loop phase's fraction, below it the range scaled by tri of
// that fraction.
void rotateHue(Image& image, float w, const CycleSettings& settings) {
    const float f = frac(w);
    const float shift = settings.range >= 1.0f ? f : std::max(settings.range, 0.0f) * tri(f);
    auto* pixels = static_cast<Color*>(image.data);
    const int64_t count = pixelCount(image);
    for (int64_t p = 0; p < count; ++p) {
        Color& c = pixels[p];
        if (c.a == 0) continue;
        const float r = c.r / 255.0f;
        const float g = c.g / 255.0f;
        const float b = c.b / 255.0f;
        const float hi = std::max({r, g, b});
        const float lo = std::min({r, g, b});
        const float lightness = (hi + lo) / 2.0f;
        const float d = hi - lo;
        float hue = 0.0f;
        float saturation = 0.0f;
        // Greys (largest channel equals smallest) keep hue and saturation 0, so the rotation
        // leaves them grey.
        if (d >= 0.000001f) {
            saturation = lightness > 0.5f ? d / (2.0f - hi - lo) : d / (hi + lo);
            // The hue's sextant comes from the largest channel: pure red (1, 0, 0) gives fmod(0 +
            // 6, 6) = 0.
            if (r == hi)
                hue = std::fmod((g - b) / d + 6.0f, 6.0f);
            else if (g == hi)
                hue = (b - r) / d + 2.0f;
            else
                hue = (r - g) / d + 4.0f;
            hue /= 6.0f;
        }
        // fmod keeps the sign of its input, so a negative sum is moved back into 0..1.
        float turned = std::fmod(hue + shift, 1.0f);
        if (turned < 0.0f) turned += 1.0f;
        c = hslToRgba(turned, saturation, lightness, c.a);
    }
}

// Index of (row, column) in the size x size Bayer matrix, size a power of two, built from the
// lowest bit up; for size 2, (0,0) is 0, (0,1) 2, (1,0) 3 and (1,1) 1.
int bayerValue(int size, int row, int column) {
    // M(2k) = [[4M, 4M + 2], [4M + 3, 4M + 1]]: the lowest bits pick the
    // inner matrix, which ends up multiplied by four at every level above.
    int value = 0;
    for (int bit = 1; bit < size; bit <<= 1) {
        const int quadrant = ((row & bit) ? 2 : 0) + ((column & bit) ? 1 : 0);
        static constexpr int offsets[4] = {0, 2, 3, 1};
        value = value * 4 + offsets[quadrant];
    }
    return value;
}

// Mean distance from each palette colour to its nearest other colour, at
// least 64.
float paletteAmplitude(const std::vector<Color>& colors) {
    // With fewer than two colours there is no neighbour distance, so the floor of 64 is used.
    if (colors.size() < 2) return 64.0f;
    double total = 0.0;
    for (size_t a = 0; a < colors.size(); ++a) {
        int64_t best = std::numeric_limits<int64_t>::max();
        for (size_t b = 0; b < colors.size(); ++b) {
            if (a == b) continue;
            const int64_t dr = int64_t(colors[a].r) - colors[b].r;
            const int64_t dg = int64_t(colors[a].g) - colors[b].g;
            const int64_t db = int64_t(colors[a].b) - colors[b].b;
            // Squared distances are compared; only the smallest one is square-rooted.
            best = std::min(best, dr * dr + dg * dg + db * db);
        }
        total += std::sqrt(double(best));
    }
    return std::max(64.0f, float(total / double(colors.size())));
}

bool everyVisiblePixelInPalette(const Image& image, const PaletteMatcher& matcher) {
    const auto* pixels = static_cast<const Color*>(image.data);
    const int64_t count = pixelCount(image);
    for (int64_t p = 0; p < count; ++p) {
        const Color& c = pixels[p];
        // Stops at the first visible pixel that is not a palette colour.
        if (c.a != 0 && !matcher.contains(c.r, c.g, c.b)) return false;
    }
    return true;
}

}  // namespace

Color hslToRgba(float hue, float saturation, float lightness, uint8_t alpha) {
    // Near-zero saturation is a grey of the given lightness.
    if (saturation < 0.000001f) {
        const uint8_t v = toByte(lightness);
        return Color{v, v, v, alpha};
    }
    // The standard HSL q and p; red, green and blue sample the hue at +1/3, 0 and -1/3.
    const float q = lightness < 0.5f ? lightness * (1.0f + saturation)
                                     : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    return Color{toByte(hueChannel(p, q, hue + 1.0f / 3.0f)), toByte(hueChannel(p, q, hue)),
                 toByte(hueChannel(p, q, hue - 1.0f / 3.0f)), alpha};
}

void applyCycleEffect(Image& image, int i, int n, const CycleSettings& settings, const PaletteMatcher* matcher) {
    if (!hasRgba8Pixels(image)) return;
    const float w = float(cycles(settings.speed)) * phase(i, n);
    // Palette rotation needs a matcher with colours; without one, hue rotation runs even when
    // paletteRotation is set.
    if (settings.paletteRotation && matcher && !matcher->colors().empty())
        rotatePalette(image, w, settings, *matcher);
    else
        rotateHue(image, w, settings);
}

void applyDitherEffect(Image& image, int i, int n, const DitherSettings& settings, const PaletteMatcher* matcher) {
    // Written as !(intensity > 0) so a NaN intensity is skipped as well.
    if (!(settings.intensity > 0.0f) || !hasRgba8Pixels(image)) return;
    // The pattern size is rounded up to 2, 4 or 8 (3 becomes 4, anything above 4 becomes 8), so
    // the 64-entry table below always fits.
    const int s = settings.patternSize <= 2 ? 2 : (settings.patternSize <= 4 ? 4 : 8);
    const float w = float(cycles(settings.speed)) * phase(i, n);
    // Rows scroll s steps per turn and columns twice as fast; both wrap at s.
    const int rowOffset = int(truncated(float(s) * w) % s);
    const int columnOffset = int(truncated(float(2 * s) * w) % s);

    // Snapping runs only for art whose visible pixels are all palette colours; other art keeps the
    // raw dither offsets.
    const bool snap = matcher && !matcher->colors().empty() && everyVisiblePixelInPalette(image, *matcher);
    // The swing is the palette's mean neighbour distance when snapping, otherwise 64, scaled by
    // the intensity.
    const float amplitude = (snap ? paletteAmplitude(matcher->colors()) : 64.0f) * settings.intensity;

    // One offset per matrix cell, worked out once per frame.
    int offsets[64];
    for (int r = 0; r < s; ++r)
        for (int c = 0; c < s; ++c) {
            const float t = float(bayerValue(s, r, c));
            // Any offset past a whole byte gives the same clamped channel.
            offsets[r * s + c] = std::clamp(nearest(((t + 0.5f) / float(s * s) - 0.5f) * amplitude), -255, 255);
        }

    auto* pixels = static_cast<Color*>(image.data);
    const std::vector<Color>* colors = snap ? &matcher->colors() : nullptr;
    for (int y = 0; y < image.height; ++y) {
        // The double modulo keeps the index within 0..s-1 even when the offset is negative.
        const int row = ((y + rowOffset) % s + s) % s;
        Color* line = pixels + int64_t(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            Color& c = line[x];
            if (c.a == 0) continue;
            const int o = offsets[row * s + ((x + columnOffset) % s + s) % s];
            c.r = uint8_t(std::clamp(int(c.r) + o, 0, 255));
            c.g = uint8_t(std::clamp(int(c.g) + o, 0, 255));
            c.b = uint8_t(std::clamp(int(c.b) + o, 0, 255));
            // When snapping, the dithered RGB is replaced by its nearest palette colour; alpha is
            // kept.
            if (colors) {
                const Color& to = (*colors)[size_t(matcher->nearest(c.r, c.g, c.b))];
                c.r = to.r;
                c.g = to.g;
                c.b = to.b;
            }
        }
    }
}

const PaletteMatcher* effectPaletteMatcher(AnimationRender::RenderState& state, const Palette* palette,
                                           const AnimationEffectSettings& settings) {
    // Only Cycle's palette rotation and Dither use a matcher.
    const bool wanted = (settings.cycleEnabled && settings.cycle.paletteRotation) || settings.ditherEnabled;
    if (!wanted || !palette || palette->colors.empty()) return nullptr;
    // The matcher is reused while the palette's colour list compares equal, and any change
    // rebuilds it.
    if (state.matcher && state.matcherColors == palette->colors) return state.matcher.get();
    state.matcher = std::make_unique<PaletteMatcher>(palette->colors, ColorMatch::Rgb,
                                                     std::numeric_limits<int64_t>::max());
    state.matcherColors = palette->colors;
    return state.matcher.get();
}
