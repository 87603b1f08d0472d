/*
 * Builds owning RGBA test images: one colour, an explicit row-major list, or a seeded busy picture
 * drawn from xorshift noise.
 */
#include "support/rgba_image.h"

#include <cassert>

namespace TestImages {

TestImage filled(int width, int height, Color color) { return TestImage(width, height, color); }

TestImage fromPixels(int width, int height, std::initializer_list<Color> pixels) {
    assert(pixels.size() == size_t(width) * size_t(height));
    TestImage out = filled(width, height, Color{});
    int i = 0;
    for (Color c : pixels) {
        // Index to row-major position, e.g. width 3 and i = 4 give (1, 1).
        out.set(i % width, i / width, c);
        ++i;
    }
    return out;
}

TestImage photoLike(int width, int height, uint32_t seed) {
    TestImage out = filled(width, height, Color{});
    // Seed 0 starts the xorshift state at 1 rather than 0, where it would stay.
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
            // A horizontal gradient plus 4 noise bits, masked to 0..255; e.g. width 100 and x 50
            // give 127 plus 0 to 15.
            const int r = (x * 255 / width + int(n & 15)) & 255;
            const int g = (y * 255 / height + band * 60 + int((n >> 4) & 15)) & 255;
            const int b = ((x + y) * 127 / (width + height) + band * 40 + int((n >> 8) & 31)) & 255;
            int a = 255;
            if (band == 2) a = int((n >> 16) & 255);  // soft and zero alpha in places
            out.set(x, y, Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)});
        }
    }
    return out;
}

}  // namespace TestImages
