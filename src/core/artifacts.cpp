/*
 * applyArtifacts makes one pass over the pixels and works on each pixel whose alpha is not 0:
 * banding first, then bleed, then noise. It writes R, G and B back and leaves alpha as it was.
 * Bleed reads neighbours from a copy taken before the pass, so they are unbanded and untouched by
 * this pass's writes, while the pixel's own value is already banded. Noise comes from latticeNoise
 * at each coordinate, so the same seed gives the same result.
 */
#include "core/artifacts.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/lattice_noise.h"
#include "core/image_records.h"

namespace {

uint8_t roundToByte(float v) {
    return uint8_t(std::clamp(std::round(v), 0.0f, 255.0f));
}

}  // namespace

std::array<uint8_t, 256> bandingTable(float banding) {
    const int v = int(banding * 28.0f);
    // n + 1 output levels: at 1, v is 28 and n is 3, so 4 levels; below 1/28, v is 0 and n is 31,
    // so 32 levels.
    const int n = std::max(32 - v, 2) - 1;
    std::array<uint8_t, 256> table{};
    for (int k = 0; k < 256; ++k) {
        // Rounds k to the nearest of levels 0..n, then spreads that level back over 0..255; with n
        // = 3, input 255 gives level 3 and output 255, and input 0 gives 0.
        table[size_t(k)] = uint8_t(((255 + 2 * n * k) / 510 * 510 + n) / (2 * n));
    }
    return table;
}

void applyArtifacts(Image& image, float banding, float channelBleed, float noise, int32_t seed) {
    // NaN amounts count as off, like amounts at or below 0.
    if (!(banding > 0.0f) && !(channelBleed > 0.0f) && !(noise > 0.0f)) return;
    if (!isValidRgba8(image)) return;
    const int w = image.width;
    const int h = image.height;
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    const size_t bytes = size_t(w) * size_t(h) * 4;

    const bool doBanding = banding > 0.0f;
    const bool doBleed = channelBleed > 0.0f;
    const bool doNoise = noise > 0.0f;
    const std::array<uint8_t, 256> table = doBanding ? bandingTable(std::min(banding, 1.0f)) : std::array<uint8_t, 256>{};

    std::vector<uint8_t> before;
    if (doBleed) {
        try {
            before.assign(pixels, pixels + bytes);
        } catch (const std::bad_alloc&) {
            // Without memory for the copy, the image is left untouched.
            return;
        }
    }
    const float bleed = channelBleed * 0.75f;
    // Unsigned so that any seed wraps instead of overflowing.
    const uint32_t noiseSeed = uint32_t(seed) + 41u;

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            if (p[3] == 0) continue;
            float r = p[0];
            float g = p[1];
            float b = p[2];
            if (doBanding) {
                r = table[p[0]];
                g = table[p[1]];
                b = table[p[2]];
            }
            if (doBleed) {
                // Transparent neighbours contribute the pixel's own current value.
                auto at = [&](int nx, int ny) {
                    nx = std::clamp(nx, 0, w - 1);
                    ny = std::clamp(ny, 0, h - 1);
                    return before.data() + (size_t(ny) * size_t(w) + size_t(nx)) * 4;
                };
                const uint8_t* left = at(x - 1, y);
                const uint8_t* right = at(x + 1, y);
                const uint8_t* up = at(x, y - 1);
                const uint8_t* down = at(x, y + 1);
                const float leftR = left[3] != 0 ? float(left[0]) : r;
                const float rightB = right[3] != 0 ? float(right[2]) : b;
                const float upG = up[3] != 0 ? float(up[1]) : g;
                const float downG = down[3] != 0 ? float(down[1]) : g;
                const float newR = r * (1.0f - bleed) + leftR * bleed;
                // Green takes half the bleed, split between the pixels above and below; at
                // channelBleed 1 the weights are 0.1875, 0.1875 and 0.625.
                const float newG = (upG + downG) * 0.5f * bleed * 0.5f + g * (1.0f - 0.5f * bleed);
                const float newB = b * (1.0f - bleed) + rightB * bleed;
                r = roundToByte(newR);
                g = roundToByte(newG);
                b = roundToByte(newB);
            }
            if (doNoise) {
                const float d = latticeNoise(noiseSeed, x, y) * noise * 18.0f;
                r = roundToByte(r + d);
                g = roundToByte(g + 0.8f * d);
                b = roundToByte(b + 1.1f * d);
            }
            p[0] = uint8_t(r);
            p[1] = uint8_t(g);
            p[2] = uint8_t(b);
        }
    }
}
