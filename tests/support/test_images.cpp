/*
 * Deterministic owning RGBA images for pixel tests: one colour, a row-major list, a per-pixel
 * function, a fixed-seed pattern with optional holes, seeded noise, and a busy photo-like picture.
 * Each builder starts from a TestImage and writes pixels through set, at or the raw bytes, so
 * equal arguments always give equal pixels.
 */
#include "support/test_images.h"

#include <cassert>

namespace TestImages {

TestImage solid(int width, int height, Color color) { return TestImage(width, height, color); }

TestImage fromPixels(int width, int height, std::initializer_list<Color> pixels) {
    assert(pixels.size() == size_t(width) * size_t(height));
    TestImage out = solid(width, height, Color{});
    int i = 0;
    for (Color c : pixels) {
        out.set(i % width, i / width, c);
        ++i;
    }
    return out;
}

TestImage fromFunction(int width, int height, const std::function<Color(int, int)>& fill) {
    TestImage out(width, height, Color{});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.at(x, y) = fill(x, y);
    return out;
}

TestImage pattern(int width, int height, bool withTransparency) {
    TestImage img(width, height);
    // A fixed seed, so the same size gives the same image on every call.
    uint32_t state = 12345u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top three bytes of each linear congruential step become red, green and blue.
            Color c{uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8), 255};
            // Clears about one pixel in five, e.g. (0, 0), (5, 0) and (1, 1).
            if (withTransparency && ((x * 7 + y * 3) % 5 == 0)) c.a = 0;
            img.at(x, y) = c;
        }
    }
    return img;
}

TestImage noise(int width, int height, uint32_t seed, bool opaque, int alphaZeroEvery) {
    TestImage image(width, height);
    // Seed 0 starts the state at 1 rather than 0, where xorshift would stay.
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
        // Runs after the opaque step, so it wins; pixel 0 is included.
        if (alphaZeroEvery > 0 && i % size_t(alphaZeroEvery) == 0) p[i * 4 + 3] = 0;
    }
    return image;
}

TestImage photoLike(int width, int height, uint32_t seed) {
    TestImage out = solid(width, height, Color{});
    uint32_t state = seed * 2654435761u + 1;
    auto noise = [&]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t n = noise();
            const int band = ((x / 37) + (y / 23)) % 3;  // hard-edged patches
            const int r = (x * 255 / width + int(n & 15)) & 255;
            const int g = (y * 255 / height + band * 60 + int((n >> 4) & 15)) & 255;
            // A diagonal gradient over half the range plus 5 noise bits, shifted per band.
            const int b = ((x + y) * 127 / (width + height) + band * 40 + int((n >> 8) & 31)) & 255;
            int a = 255;
            if (band == 2) a = int((n >> 16) & 255);  // soft and zero alpha in places
            out.set(x, y, Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)});
        }
    }
    return out;
}

}  // namespace TestImages
