// Helpers for tests of the full-resolution and cell pixel stages: seeded
// noise images, a scoped row-thread count, and readable colours in failures.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "support/owned_image.h"
#include "support/thread_count.h"

// Pseudo-random pixels from a seed. With `opaque` every alpha is 255; with
// `alphaZeroEvery` > 0 every n-th pixel is made fully transparent.
inline TestImage seededNoise(int width, int height, uint32_t seed, bool opaque = true, int alphaZeroEvery = 0) {
    TestImage image(width, height);
    uint32_t state = seed * 2654435761u + 1u;
    uint8_t* p = static_cast<uint8_t*>(image.image.data);
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            p[i * 4 + size_t(c)] = uint8_t(state >> 24);
        }
        if (opaque) p[i * 4 + 3] = 255;
        if (alphaZeroEvery > 0 && i % size_t(alphaZeroEvery) == 0) p[i * 4 + 3] = 0;
    }
    return image;
}

inline uint8_t* bytesOf(TestImage& image) { return static_cast<uint8_t*>(image.image.data); }

// The colours of a copy of `source` after `stage` ran on it in place with
// `threads` row threads: run at 1 and at 8 to show the split changes nothing.
template <typename Stage>
std::vector<Color> colorsAfterStage(const TestImage& source, int threads, Stage stage) {
    ThreadCountScope scope(threads);
    TestImage copy = source.clone();
    stage(copy.image);
    return copy.colors();
}

inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
