// Shared inputs for the pipeline benchmarks: a photo-like RGBA8 image (smooth
// colour fields with grain, so many distinct colours and few exact repeats
// between neighbours), a noise image and seeded palettes.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/image.h"
#include "platform/owned_image.h"

namespace BenchImages {

inline std::vector<Color> photoLike(int side) {
    std::vector<Color> p(size_t(side) * size_t(side));
    std::mt19937 rng(1234);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float u = float(x) / float(side), v = float(y) / float(side);
            const float r = 128 + 90 * std::sin(6.1f * u + 2.3f * v) + 30 * std::sin(23.0f * u * v);
            const float g = 120 + 80 * std::sin(3.7f * v - 1.1f * u + 1.0f) + 25 * std::cos(17.0f * u);
            const float b = 110 + 100 * std::cos(4.3f * (u + v)) * std::sin(9.0f * v);
            const uint32_t n = rng();
            auto channel = [](float value, uint32_t bits) {
                const float c = value + float(int(bits & 15) - 8);
                return uint8_t(c < 0 ? 0 : (c > 255 ? 255 : c));
            };
            p[size_t(y) * size_t(side) + size_t(x)] = {channel(r, n), channel(g, n >> 4), channel(b, n >> 8), 255};
        }
    return p;
}

// Seeded random bytes in every channel, alpha included: nothing for a stage
// to skip or exploit.
inline OwnedImage noise(int side) {
    OwnedImage image = ImageOps::generateColor(side, side, Color{0, 0, 0, 255});
    uint8_t* p = static_cast<uint8_t*>(image.image.data);
    uint32_t state = 12345;
    for (size_t i = 0; i < size_t(side) * side * 4; ++i) {
        state = state * 1664525u + 1013904223u;
        p[i] = uint8_t(state >> 24);
    }
    return image;
}

inline Image view(std::vector<Color>& pixels, int side) {
    return Image{pixels.data(), side, side, 1, PixelFormat::Rgba8};
}

inline std::vector<Color> randomPalette(int count) {
    std::mt19937 rng(static_cast<uint32_t>(count));
    std::vector<Color> colors;
    for (int i = 0; i < count; ++i) {
        const uint32_t v = rng();
        colors.push_back({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255});
    }
    return colors;
}

}  // namespace BenchImages
