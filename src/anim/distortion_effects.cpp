// Glitch, Chromatic and CRT: the effects that move pixels. Each reads the
// frame as it was on entry and builds the result in a second buffer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "anim/animation_effects.h"
#include "anim/effect_math.h"
#include "platform/image_limits.h"
#include "platform/owned_image.h"

using namespace EffectMath;

namespace {

// The caller's scratch frame, or a temporary one freed on the way out.
class WorkBuffer {
public:
    // Borrows the caller's scratch when one is given and otherwise allocates the frame itself. A
    // failed allocation leaves get() null, which every caller checks.
    WorkBuffer(Color* scratch, int64_t pixels) : pixels_(scratch) {
        if (!pixels_) {
            owned_ = static_cast<Color*>(std::malloc(size_t(pixels) * sizeof(Color)));
            pixels_ = owned_;
        }
    }
    // Frees only the block this object allocated. A borrowed scratch leaves owned_ null.
    ~WorkBuffer() { std::free(owned_); }
    // Copying is deleted so that an allocated block is freed by one object only.
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    Color* get() const { return pixels_; }

private:
    Color* pixels_ = nullptr;
    Color* owned_ = nullptr;
};

// Scrambles the bits of x so that neighbouring inputs such as seed + y and seed + y + 1 give
// unrelated values. The same input always gives the same output, so a frame renders alike every
// time.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x45D9F3Bu;
    x ^= x >> 16;
    x *= 0x45D9F3Bu;
    x ^= x >> 16;
    return x;
}

// Whole-number counts from settings that may be far out of range.
int64_t boundedCount(float x, int64_t most) { return std::clamp<int64_t>(truncated(x), INT64_MIN / 2, most); }

}  // namespace

void applyGlitchEffect(Image& image, int i, int n, const GlitchSettings& settings, Color* scratch) {
    // A zero, negative or NaN intensity leaves the image unchanged, because the negated comparison
    // sends NaN to the return.
    if (!(settings.intensity > 0.0f) || !hasRgba8Pixels(image)) return;
    const int width = image.width;
    const int height = image.height;
    WorkBuffer buffer(scratch, pixelCount(image));
    Color* out = buffer.get();
    if (!out) return;
    const auto* in = static_cast<const Color*>(image.data);
    // The output starts as the entry frame, so pixels that no later step writes, such as those a
    // row shift uncovers, keep their own colour.
    std::memcpy(out, in, size_t(pixelCount(image)) * sizeof(Color));

    // The absolute frame index picks the pattern, so it changes `speed` times a frame.
    const uint32_t pattern = uint32_t(boundedCount(std::floor(std::max(settings.speed, 0.0f) * float(i)), INT32_MAX));
    // For speed 1.5 at i = 3 the pattern is floor(4.5) = 4. A negative speed counts as 0, so every
    // frame then shares one pattern.
    const uint32_t seed = mix(pattern * 7919u);

    // Rows shift sideways.
    const int64_t maxShift = std::max<int64_t>(1, boundedCount(float(width) * settings.intensity * 0.15f, 1 << 30));
    const float rowChance = settings.intensity * 0.4f;
    for (int y = 0; y < height; ++y) {
        const uint32_t r = mix(seed + uint32_t(y));
        // A row shifts when rowChance exceeds the low 16 bits of its hash scaled to 0..1.
        // Intensity 0.5 gives 0.2, about one row in five.
        if (!(rowChance > float(r & 0xFFFF) / 65535.0f)) continue;
        // A second hash of the row, taken modulo 2 * maxShift + 1, gives a shift in
        // -maxShift..maxShift, and a positive shift moves the row right.
        const int64_t shift = int64_t(mix(r + 1) % uint64_t(2 * maxShift + 1)) - maxShift;
        const Color* rowIn = in + int64_t(y) * width;
        Color* rowOut = out + int64_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const int64_t from = int64_t(x) - shift;
            // A source that lies off the row is skipped, which leaves the entry pixel in place.
            if (from >= 0 && from < width) rowOut[x] = rowIn[from];
        }
    }

    // Red and blue pulled apart, swinging c times a loop.
    if (settings.channelSplit > 0.0f) {
        // For a positive split this is floor(4 * split) + 1, so split 0.5 gives amount 3. The
        // clamp keeps 1 minus the count from overflowing.
        const int64_t amount = 1 - boundedCount(-4.0f * settings.channelSplit, 0);
        // cycles() is a whole number, so the swing ends each loop where it began.
        const float swing = std::sin(float(cycles(settings.speed)) * (phase(i, n) * 6.2831855f));
        // With amount 3 and swing 1, e is 3: red is read 3 pixels to the right and blue 3 to the
        // left.
        const int64_t e = nearest(swing * float(std::min<int64_t>(amount, 1 << 24)));
        for (int y = 0; y < height; ++y) {
            const Color* rowIn = in + int64_t(y) * width;
            Color* rowOut = out + int64_t(y) * width;
            for (int x = 0; x < width; ++x) {
                const int64_t red = x + e;
                const int64_t blue = x - e;
                // Red and blue come from the entry frame, not from the shifted rows. A source off
                // the row leaves the channel as the earlier steps set it.
                if (red >= 0 && red < width) rowOut[x].r = rowIn[red].r;
                if (blue >= 0 && blue < width) rowOut[x].b = rowIn[blue].b;
            }
        }
    }

    // Blocks copied from other rows.
    if (settings.blockCorruption > 0.0f) {
        // Gives floor(8 * blockCorruption) + 1 tries for a positive value, so 0.3 gives 3.
        const int64_t blocks = 1 - boundedCount(-8.0f * settings.blockCorruption, 0);
        const int64_t blockCount = std::min<int64_t>(blocks, 1 << 16);
        // Blocks are 1 to width / 4 pixels wide, and a frame under 4 pixels wide gives width 1.
        const uint32_t widest = width < 4 ? 1u : uint32_t(width / 4);
        uint32_t s = seed + pattern;
        for (int64_t b = 0; b < blockCount; ++b, s += 31) {
            const uint32_t e = mix(s);
            // A try becomes a block only when its scaled low 16 bits are at most blockCorruption.
            if (float(e & 0xFFFF) / 65535.0f > settings.blockCorruption) continue;
            const int64_t x0 = mix(e + 1) % uint32_t(width);
            const int64_t target = mix(e + 2) % uint32_t(height);
            const int64_t blockWidth = std::min<int64_t>(width, int64_t(mix(e + 3) % widest) + 1);
            // Each block spans 2 to 9 rows, and it comes out smaller where it meets the bottom or
            // right edge.
            const int64_t rows = int64_t(mix(e + 4) & 7) + 2;
            const int64_t sourceRow = mix(e + 5) % uint32_t(height);
            for (int64_t k = 0; k < rows && target + k < height && sourceRow + k < height; ++k) {
                const Color* rowIn = in + (sourceRow + k) * width;
                Color* rowOut = out + (target + k) * width;
                // Blocks copy entry pixels and overwrite any shift or split already in those
                // places.
                for (int64_t j = 0; j < blockWidth && x0 + j < width; ++j) rowOut[x0 + j] = rowIn[x0 + j];
            }
        }
    }

    std::memcpy(image.data, out, size_t(pixelCount(image)) * sizeof(Color));
}

void applyChromaticEffect(Image& image, int i, int n, const ChromaticSettings& settings, Color* scratch) {
    if (!(settings.maxOffset > 0.0f) || !hasRgba8Pixels(image)) return;
    // Pulsing scales the offset by sin * 0.5 + 0.5. At phase 0 that factor is 0.5, so maxOffset 3
    // becomes 1.5, which nearest rounds to 2.
    float offset = settings.maxOffset;
    if (settings.pulsing)
        offset *= std::sin(float(cycles(settings.speed)) * (phase(i, n) * 6.2831855f)) * 0.5f + 0.5f;
    const float radians = settings.angle * 3.1415927f / 180.0f;
    const int64_t dx = nearest(std::cos(radians) * offset);
    const int64_t dy = nearest(std::sin(radians) * offset);

    const int width = image.width;
    const int height = image.height;
    WorkBuffer buffer(scratch, pixelCount(image));
    Color* out = buffer.get();
    if (!out) return;
    const auto* in = static_cast<const Color*>(image.data);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color& own = in[int64_t(y) * width + x];
            // Red is read dx, dy ahead and blue the same distance behind. A source outside the
            // frame falls back to the pixel itself.
            const int64_t rx = x + dx, ry = y + dy, bx = x - dx, by = y - dy;
            const Color& redSource =
                (rx >= 0 && rx < width && ry >= 0 && ry < height) ? in[ry * width + rx] : own;
            const Color& blueSource =
                (bx >= 0 && bx < width && by >= 0 && by < height) ? in[by * width + bx] : own;
            const int alpha = std::max({int(redSource.a), int(own.a), int(blueSource.a)});
            Color& result = out[int64_t(y) * width + x];
            // When all three sources are transparent, the pixel itself is kept, so the divisions
            // below never divide by zero.
            if (alpha == 0) {
                result = own;
                continue;
            }
            // Each channel is weighted by its source's alpha over the result alpha and rounded. A
            // transparent own pixel under opaque red r 200 gives r 200 and g 0.
            result.r = uint8_t((redSource.r * redSource.a + alpha / 2) / alpha);
            result.g = uint8_t((own.g * own.a + alpha / 2) / alpha);
            result.b = uint8_t((blueSource.b * blueSource.a + alpha / 2) / alpha);
            result.a = uint8_t(alpha);
        }
    }
    std::memcpy(image.data, out, size_t(pixelCount(image)) * sizeof(Color));
}

void applyCrtEffect(Image& image, int i, int n, const CrtSettings& settings, Color* scratch) {
    if (!hasRgba8Pixels(image) || pixelCount(image) > ImageLimits::maxPixels) return;
    const int width = image.width;
    const int height = image.height;
    const int64_t count = pixelCount(image);
    WorkBuffer buffer(scratch, count);
    Color* out = buffer.get();
    if (!out) return;
    const auto* in = static_cast<const Color*>(image.data);

    // Three flickers per loop; the constant is the one the look was tuned with.
    const float flicker =
        settings.flicker > 0.0f ? 1.0f + std::sin(phase(i, n) * 6.2832f * 3.0f) * settings.flicker * 0.1f : 1.0f;
    // maxDist runs from the centre to a corner, so the vignette reaches full strength only there.
    const float cx = float(width) * 0.5f;
    const float cy = float(height) * 0.5f;
    const float maxDist = std::sqrt(cx * cx + cy * cy);

    bool opaque = true;
    for (int64_t p = 0; p < count && opaque; ++p) opaque = in[p].a == 255;
    // Samples outside the frame are black on a fully opaque frame and transparent otherwise, so
    // curvature adds no transparency to an opaque image.
    const Color outside = opaque ? Color{0, 0, 0, 255} : Color{0, 0, 0, 0};

    for (int y = 0; y < height; ++y) {
        const float ny = (float(y) - cy) / cy;
        for (int x = 0; x < width; ++x) {
            const float nx = (float(x) - cx) / cx;
            float sx = float(x);
            float sy = float(y);
            if (settings.curvature > 0.0f) {
                // In a 100 x 100 frame with curvature 0.3, corner (0, 0) gets k = 1.18 and sx =
                // -9, which lies outside the frame.
                const float k = (nx * nx + ny * ny) * settings.curvature * 0.3f + 1.0f;
                sx = nx * k * cx + cx;
                sy = ny * k * cy + cy;
            }
            // Rounded by adding a half and cutting toward zero, tested in
            // float first so far-off coordinates never reach an integer.
            sx += 0.5f;
            sy += 0.5f;
            Color c = outside;
            // Only values in (-1, width) and (-1, height) reach the casts, and those in (-1, 0)
            // become 0.
            if (sx > -1.0f && sx < float(width) && sy > -1.0f && sy < float(height)) {
                const int64_t px = int64_t(sx);
                const int64_t py = int64_t(sy);
                if (px >= 0 && px < width && py >= 0 && py < height) c = in[py * width + px];
            }
            // Scanlines 0.5 leave 0.75 of even rows, and glow 0.2 scales odd rows by 1.03. Each
            // scale is rounded and clipped to a byte before the next one.
            if (settings.scanlines > 0.0f && (y % 2) == 0) scaleRgb(c, 1.0f - 0.5f * settings.scanlines);
            if (settings.phosphorGlow > 0.0f && (y % 2) == 1) scaleRgb(c, 1.0f + 0.15f * settings.phosphorGlow);
            if (settings.vignette > 0.0f) {
                const float dx = float(x) - cx;
                const float dy = float(y) - cy;
                const float dist = std::sqrt(dx * dx + dy * dy);
                // A vignette of 0.3 leaves 0.7 of the colour at a corner.
                scaleRgb(c, std::max(0.0f, 1.0f - dist / maxDist * settings.vignette));
            }
            // Flicker 0.1 swings every pixel of the frame between 0.99 and 1.01, and alpha is
            // never scaled.
            if (settings.flicker > 0.0f) scaleRgb(c, flicker);
            out[int64_t(y) * width + x] = c;
        }
    }
    std::memcpy(image.data, out, size_t(count) * sizeof(Color));
}

OwnedImage applyFrameEffects(AnimationRender::RenderState& state, const Image& frame, int i,
                             const AnimationEffectSettings& settings, const PaletteMatcher* matcher) {
    if (!frame.data || frame.width < 1 || frame.height < 1) return OwnedImage{};
    // The effects work on an RGBA8 copy, so the caller's frame stays unchanged.
    OwnedImage owned = copyAsRgba8(frame);
    if (owned.empty()) return OwnedImage{};
    Image& out = owned.image;
    const int n = settings.frameCount;
    // A scratch frame smaller than this one would be overrun; the effects
    // then use a temporary buffer of their own.
    Color* scratch = state.scratchCapacity >= pixelCount(out) ? state.scratch : nullptr;
    // Each effect changes out in place, so the order matters. One scratch buffer serves all three
    // moving effects because each copies its result back before it returns.
    if (settings.cycleEnabled) applyCycleEffect(out, i, n, settings.cycle, matcher);
    if (settings.ditherEnabled) applyDitherEffect(out, i, n, settings.dither, matcher);
    if (settings.glitchEnabled) applyGlitchEffect(out, i, n, settings.glitch, scratch);
    if (settings.chromaticEnabled) applyChromaticEffect(out, i, n, settings.chromatic, scratch);
    if (settings.crtEnabled) applyCrtEffect(out, i, n, settings.crt, scratch);
    return owned;
}
