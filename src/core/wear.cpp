/*
 * Ages an RGBA8 image in one pass over its pixels. Grime scales red, green and blue by noise
 * looked up per pattern cell. Edge wear blends each pixel towards a fixed worn colour by how much
 * it differs from its four neighbours. Those differences are read from a copy taken before the
 * pass, so pixels changed earlier in the pass never feed into later ones.
 */
#include "core/wear.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/lattice_noise.h"
#include "core/packed_color.h"
#include "core/image_records.h"

namespace {

constexpr uint8_t wornR = 224;
constexpr uint8_t wornG = 214;
constexpr uint8_t wornB = 186;
// Difference counted for a transparent neighbour.
constexpr float transparentDifference = 2400.0f;

// Rounds to the nearest step after clamping to 0..1; for example 0.5 gives int(127.5 + 0.5) = 128.
uint8_t to8(float v) {
    return uint8_t(int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// Pattern cell size in pixels; the scale is kept finite and bounded so the
// rounding stays defined whatever the caller passes.
int cellSize(float base, float scale) {
    // A NaN or infinite scale counts as 1. For example, base 3 at scale 0.25 gives lround(0.75) =
    // 1 and base 8 gives 2; the result is never below 1.
    const float s = std::isfinite(scale) ? std::clamp(scale, 0.0f, 65536.0f) : 1.0f;
    return int(std::max(1L, std::lround(base * s)));
}

}  // namespace

void applyWear(Image& image, float grime, float edgeWear, int32_t seed, float scale) {
    // Written as negations so that a NaN amount counts as off.
    if (!(grime > 0.0f) && !(edgeWear > 0.0f)) return;
    if (!isValidRgba8(image)) return;
    const int w = image.width;
    const int h = image.height;
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    const bool doGrime = grime > 0.0f;
    const bool doEdges = edgeWear > 0.0f;

    std::vector<uint8_t> before;
    if (doEdges) {
        try {
            // If the snapshot cannot be allocated, the image is left untouched, grime included.
            before.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    const int blotch = cellSize(3.0f, scale);
    const int streak = cellSize(8.0f, scale);
    // Unsigned so that any seed wraps instead of overflowing.
    const uint32_t blotchSeed = uint32_t(seed) + 77u;
    const uint32_t streakSeed = uint32_t(seed) + 113u;

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            if (p[3] == 0) continue;
            if (doGrime) {
                // Integer division gives every blotch x blotch block one noise value, and gives
                // the streak term one value per run of `streak` pixels within a row.
                const float blot = latticeNoise(blotchSeed, x / blotch, y / blotch) * 0.5f + 0.5f;
                const float line = latticeNoise(streakSeed, x / streak, y) * 0.5f + 0.5f;
                // With grime 1 and both noise terms at 1, k = 0.042 + 0.22 = 0.262. Red 200 then
                // becomes 148, while blue 200, scaled by 1 - 0.85k, becomes 155, so blue loses
                // less.
                const float k = line * grime * 0.35f * 0.12f + blot * grime * 0.22f;
                p[0] = to8(p[0] / 255.0f * (1.0f - k));
                p[1] = to8(p[1] / 255.0f * (1.0f - k));
                p[2] = to8((1.0f - 0.85f * k) * (p[2] / 255.0f));
            }
            if (doEdges) {
                const uint8_t* self = before.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
                auto difference = [&](int nx, int ny) {
                    // Clamping turns a neighbour past the border into the pixel itself, so the
                    // image edges add no difference.
                    nx = std::clamp(nx, 0, w - 1);
                    ny = std::clamp(ny, 0, h - 1);
                    const uint8_t* n = before.data() + (size_t(ny) * size_t(w) + size_t(nx)) * 4;
                    if (n[3] == 0) return transparentDifference;
                    const float dr = float(self[0]) - float(n[0]);
                    const float dg = float(self[1]) - float(n[1]);
                    const float db = float(self[2]) - float(n[2]);
                    return 2.0f * dr * dr + 4.0f * dg * dg + 3.0f * db * db;
                };
                const float down = difference(x, y + 1);
                const float up = difference(x, y - 1);
                const float right = difference(x + 1, y);
                const float left = difference(x - 1, y);
                // This is the mean of the four differences over the transparent value, capped at
                // 1. One transparent neighbour with three equal ones gives 0.25, so at edgeWear 1,
                // t = 0.1125.
                const float m = std::min((((left + right) + up) + down) * 0.25f / transparentDifference, 1.0f);
                // At most 1, so an amount past the settings' range cannot overshoot.
                const float t = std::min(m * edgeWear * 0.45f, 1.0f);
                // Both ends of the blend carry the pixel's own alpha, and only R, G and B are
                // written back, so alpha stays as it was.
                const PackedColor moved =
                    lerpPackedColor(packColor(p[0], p[1], p[2], p[3]), packColor(wornR, wornG, wornB, p[3]), t);
                const Color c = unpackColor(moved);
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
            }
        }
    }
}
