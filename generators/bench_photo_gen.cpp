// Generates large photo-like test images for the batch benchmark: a sky
// gradient, fractal hills, soft shading, a few hard-edged objects and sensor
// noise, so that the pictures hold hundreds of thousands of colours the way a
// photograph does. Deterministic for a given seed.
//
// usage: bench_photo_gen OUT_DIR [COUNT] [SIZE] [png|jpg]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

// Mixes a seed and an integer lattice point into 32 bits with alternating xor-shift and multiply
// steps. Equal inputs always give equal output, which is what makes every image repeat exactly for
// its seed.
uint32_t hash(uint32_t seed, int32_t x, int32_t y) {
    uint32_t h = seed ^ (uint32_t(x) * 0x27d4eb2dU) ^ (uint32_t(y) * 0x165667b1U);
    h ^= h >> 15;
    h *= 0x85ebca6bU;
    h ^= h >> 13;
    h *= 0xc2b2ae35U;
    h ^= h >> 16;
    return h;
}

// Keeps the low 24 bits and divides by their maximum, so the value lies in 0..1 inclusive. 24 bits
// are exactly representable in a float, so no two lattice values round together.
float lattice(uint32_t seed, int32_t x, int32_t y) { return float(hash(seed, x, y) & 0xffffff) / float(0xffffff); }

// Smoothstep: 0 at 0, 1 at 1 and flat at both ends, so the noise shows no creases along lattice
// lines; 0.5 maps to 0.5.
float smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise in 0..1 with smooth interpolation between lattice points.
float valueNoise(uint32_t seed, float x, float y) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    const float a = lattice(seed, ix, iy), b = lattice(seed, ix + 1, iy);
    const float c = lattice(seed, ix, iy + 1), d = lattice(seed, ix + 1, iy + 1);
    // Bilinear blend: along x on the upper row (a to b) and the lower row (c to d), then between
    // the two rows by ty.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Each octave has 2.03 times the frequency, half the amplitude and its own seed. Dividing by the
// summed amplitudes keeps the result in 0..1; with 5 octaves that sum is 0.96875.
float fractal(uint32_t seed, float x, float y, int octaves) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += valueNoise(seed + uint32_t(i) * 101u, x, y) * amplitude;
        total += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Colours are 0..255 floats, and u and v run 0..1 from the top-left. mix clamps t, so the sky
// reaches its light colour at v = 1/1.6 = 0.625 and stays there.
Rgb pixelAt(uint32_t seed, int x, int y, int size) {
    const float u = float(x) / float(size), v = float(y) / float(size);
    // Sky: a vertical gradient with soft clouds.
    Rgb color = mix(Rgb{70, 120, 200}, Rgb{200, 220, 240}, v * 1.6f);
    const float cloud = fractal(seed + 7, u * 6, v * 12, 5);
    // Clouds appear only where the noise passes 0.55; the factor 4 makes them fully white at 0.8.
    color = mix(color, Rgb{245, 245, 250}, (cloud - 0.55f) * 4);
    // Hills: a fractal horizon with grass and rock shading.
    const float horizon = 0.45f + 0.18f * fractal(seed + 11, u * 3, 0.5f, 6);
    if (v > horizon) {
        // Runs from 0 at the horizon to 1 at the bottom edge, darkening the ground by up to half
        // toward the dark green.
        const float depth = (v - horizon) / (1 - horizon);
        const float grass = fractal(seed + 13, u * 40, v * 40, 4);
        Rgb ground = mix(Rgb{60, 110, 40}, Rgb{140, 150, 70}, grass);
        // Rock shows where this noise passes 0.6 and is full rock by 0.8.
        ground = mix(ground, Rgb{110, 100, 90}, (fractal(seed + 17, u * 8, v * 8, 5) - 0.6f) * 5);
        color = mix(ground, Rgb{30, 50, 25}, depth * 0.5f);
    }
    // A few hard-edged objects: a sun disc and two boxes.
    const float sunDx = u - 0.78f, sunDy = v - 0.18f;
    // Squared radius 0.004 gives a radius of about 0.063 of the image. The sun and the boxes
    // replace the colour outright, which gives their hard edges.
    if (sunDx * sunDx + sunDy * sunDy < 0.004f) color = Rgb{255, 236, 170};
    if (u > 0.12f && u < 0.28f && v > 0.58f && v < 0.86f) color = mix(Rgb{160, 50, 40}, Rgb{90, 25, 20}, (u - 0.12f) * 6);
    if (u > 0.55f && u < 0.66f && v > 0.66f && v < 0.93f) color = mix(Rgb{220, 210, 190}, Rgb{120, 115, 100}, v - 0.3f);
    // Sensor noise.
    const float grain = (float(hash(seed + 23, x, y) & 255) - 127.5f) * 0.06f;
    return {color.r + grain, color.g + grain, color.b + grain};
}

// Adding 0.5 before truncating rounds to the nearest value. The clamp keeps grain and overshoot
// from wrapping around in the byte cast.
uint8_t toByte(float value) { return uint8_t(std::clamp(value + 0.5f, 0.0f, 255.0f)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_photo_gen OUT_DIR [COUNT] [SIZE] [png|jpg]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 4;
    const int size = argc > 3 ? std::atoi(argv[3]) : 4096;
    const std::string kind = argc > 4 ? argv[4] : "png";
    // atoi gives 0 for text that is not a number, so bad input fails here. The size bound keeps
    // the buffer and the int row stride size * 3 within range.
    if (count < 1 || size < 16 || size > 16384 || (kind != "png" && kind != "jpg")) {
        std::fprintf(stderr, "bench_photo_gen: bad arguments\n");
        return 2;
    }
    // One buffer is reused for every image; each pass overwrites every byte before the file is
    // written.
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 3);
    // hardware_concurrency may report 0, so at least one thread runs.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int n = 0; n < count; ++n) {
        // Each image index has a fixed seed, so photo n is identical on every run.
        const uint32_t seed = 1000u + uint32_t(n) * 77u;
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                // Rows are interleaved: thread t takes rows t, t + threads and so on. Each row has
                // exactly one writer, and the work is spread evenly across sky and ground.
                for (int y = int(t); y < size; y += int(threads)) {
                    uint8_t* row = &pixels[size_t(y) * size_t(size) * 3];
                    for (int x = 0; x < size; ++x) {
                        const Rgb c = pixelAt(seed, x, y, size);
                        row[x * 3] = toByte(c.r);
                        row[x * 3 + 1] = toByte(c.g);
                        row[x * 3 + 2] = toByte(c.b);
                    }
                }
            });
        }
        // Every row must be finished before the buffer is encoded.
        for (std::thread& w : workers) w.join();
        char name[64];
        // Files are numbered from 1 with two digits, e.g. photo_01.png.
        std::snprintf(name, sizeof name, "photo_%02d.%s", n + 1, kind.c_str());
        const std::string path = folder + "/" + name;
        // The PNG writer takes the row stride in bytes; the JPEG writer takes a quality of 92.
        const int ok = kind == "png" ? stbi_write_png(path.c_str(), size, size, 3, pixels.data(), size * 3)
                                     : stbi_write_jpg(path.c_str(), size, size, 3, pixels.data(), 92);
        if (!ok) {
            std::fprintf(stderr, "bench_photo_gen: could not write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
