// Small RGBA8 images for pixel-stage tests: built from colours or a seed,
// freed on scope exit, compared byte for byte.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/parallel_rows.h"
#include "platform/image.h"

// Owns one RGBA8 image: built black and opaque by default, copied deeply, moved by taking the
// pointer, and unloaded in the destructor.
struct PixelFixture {
    Image image{};

    PixelFixture(int width, int height, Color fill = Color{0, 0, 0, 255}) {
        image = ImageOps::generateColor(width, height, fill);
    }
    PixelFixture(int width, int height, const std::vector<Color>& pixels) : PixelFixture(width, height) {
        // Copies the list row-major over the opaque black fill, four bytes per colour; pixels past
        // the end of the list stay black.
        std::memcpy(image.data, pixels.data(), pixels.size() * 4);
    }
    PixelFixture(const PixelFixture& other) : image(ImageOps::copy(other.image)) {}
    // The source is left with an empty Image, so only the new fixture owns the pixels.
    PixelFixture(PixelFixture&& other) noexcept : image(other.image) { other.image = Image{}; }
    PixelFixture& operator=(const PixelFixture&) = delete;
    ~PixelFixture() { ImageOps::unload(image); }

    // Deterministic pseudo-random pixels; `alphaZeroEvery` > 0 makes every
    // n-th pixel fully transparent, and `opaque` forces alpha 255 elsewhere.
    static PixelFixture noise(int width, int height, uint32_t seed, bool opaque = true, int alphaZeroEvery = 0) {
        PixelFixture f(width, height);
        // Xorshift state; the +1 makes seed 0 start at 1 rather than 0, where xorshift would stay.
        uint32_t state = seed * 2654435761u + 1u;
        uint8_t* p = f.bytes();
        const size_t count = size_t(width) * size_t(height);
        for (size_t i = 0; i < count; ++i) {
            for (int c = 0; c < 4; ++c) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // Each channel takes the top byte of a fresh xorshift step.
                p[i * 4 + size_t(c)] = uint8_t(state >> 24);
            }
            if (opaque) p[i * 4 + 3] = 255;
            // Applied after the opaque step, so it wins; pixel 0 is always included, e.g. every 3
            // clears pixels 0, 3 and 6.
            if (alphaZeroEvery > 0 && i % size_t(alphaZeroEvery) == 0) p[i * 4 + 3] = 0;
        }
        return f;
    }

    uint8_t* bytes() { return static_cast<uint8_t*>(image.data); }
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(image.data); }
    Color at(int x, int y) const {
        // No bounds check; the offset is row-major, e.g. (1, 2) in a 4-wide image starts at byte
        // 36.
        const uint8_t* p = bytes() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        return Color{p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, Color c) {
        uint8_t* p = bytes() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
    }
    std::vector<uint8_t> pixels() const { return std::vector<uint8_t>(bytes(), bytes() + ImageOps::dataSize(image)); }
};

// Sets the row-parallel thread count for one scope.
struct ThreadCountScope {
    explicit ThreadCountScope(int n) { ParallelRows::threadCountOverride() = n; }
    // Resets to 0, not to any earlier override.
    ~ThreadCountScope() { ParallelRows::threadCountOverride() = 0; }
};

inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
