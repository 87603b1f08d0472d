// Helpers for tests of the full-resolution and cell pixel stages: seeded
// noise images, a scoped row-thread count, and readable colours in failures.
#pragma once

#include <cstdint>
#include <ostream>

#include "core/parallel_rows.h"
#include "support/owned_image.h"

// Pseudo-random pixels from a seed. With `opaque` every alpha is 255; with
// `alphaZeroEvery` > 0 every n-th pixel is made fully transparent.
inline OwnedImage seededNoise(int width, int height, uint32_t seed, bool opaque = true, int alphaZeroEvery = 0) {
    OwnedImage image(width, height);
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

inline uint8_t* bytesOf(OwnedImage& image) { return static_cast<uint8_t*>(image.image.data); }

// Sets the row-parallel thread count for one scope.
struct ThreadCountScope {
    explicit ThreadCountScope(int n) { ParallelRows::threadCountOverride() = n; }
    ~ThreadCountScope() { ParallelRows::threadCountOverride() = 0; }
};

inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
