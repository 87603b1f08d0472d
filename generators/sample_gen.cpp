// Generates the bundled sample images: small painted scenes with gradients,
// hard and soft edges and transparency, the kind of source the pixelation
// pipeline is made for.
//
// usage: sample_gen OUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

// Straight (not premultiplied) channels in 0..1. The default is transparent black, which is every
// canvas pixel before painting.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// Splits 0xRRGGBB into channels; 0xff8000 gives 1, about 0.502 and 0.
Rgba rgb(int hex, float a = 1.0f) {
    return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}

// t is clamped, so shaders can pass raw ramps such as y / 150 that run past 0..1 and hold the end
// colour.
Rgba mix(Rgba x, Rgba y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Coverage of a signed distance (negative inside) over about one pixel.
float coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// Row-major pixels that are painted in layers, each later call composited over the earlier ones.
struct Canvas {
    int width, height;
    std::vector<Rgba> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h) {}

    // Paints `shade` over every pixel, weighted by the coverage `shape` returns.
    void paint(const std::function<float(float, float)>& shape, const std::function<Rgba(float, float)>& shade) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Samples at the pixel centre, so an edge passing through a pixel's middle gives
                // coverage 0.5.
                const float px = x + 0.5f, py = y + 0.5f;
                const float cover = shape(px, py);
                // The shade is not called where the shape does not reach.
                if (cover <= 0) continue;
                Rgba src = shade(px, py);
                // Coverage scales the source alpha, so a half-covered edge pixel blends like a
                // half-transparent colour.
                src.a *= cover;
                Rgba& dst = pixels[size_t(y) * width + x];
                // Source-over with straight alpha: out alpha = as + ad(1 − as), and each colour is
                // weighted by its alpha, then divided back out. Painting alpha 0.5 over a
                // transparent pixel gives alpha 0.5 with the source colour unchanged.
                const float outA = src.a + dst.a * (1 - src.a);
                // When both layers are fully transparent, the division is skipped and the pixel
                // stays transparent.
                if (outA <= 0) continue;
                dst.r = (src.r * src.a + dst.r * dst.a * (1 - src.a)) / outA;
                dst.g = (src.g * src.a + dst.g * dst.a * (1 - src.a)) / outA;
                dst.b = (src.b * src.a + dst.b * dst.a * (1 - src.a)) / outA;
                dst.a = outA;
            }
    }

    // Clamps each channel to 0..1 and rounds it to a byte; false when the PNG could not be
    // written.
    bool save(const std::string& path) const {
        std::vector<uint8_t> bytes(pixels.size() * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const Rgba& p = pixels[i];
            bytes[i * 4 + 0] = uint8_t(std::clamp(p.r, 0.0f, 1.0f) * 255 + 0.5f);
            bytes[i * 4 + 1] = uint8_t(std::clamp(p.g, 0.0f, 1.0f) * 255 + 0.5f);
            bytes[i * 4 + 2] = uint8_t(std::clamp(p.b, 0.0f, 1.0f) * 255 + 0.5f);
            bytes[i * 4 + 3] = uint8_t(std::clamp(p.a, 0.0f, 1.0f) * 255 + 0.5f);
        }
        return stbi_write_png(path.c_str(), width, height, 4, bytes.data(), width * 4) != 0;
    }
};

// Full coverage at every pixel, for backgrounds.
auto everywhere = [](float, float) { return 1.0f; };

// The distance from the rim is negative inside; coverage turns it into roughly one pixel of
// antialiased edge.
auto circle(float cx, float cy, float radius) {
    return [=](float x, float y) { return coverage(std::hypot(x - cx, y - cy) - radius); };
}

// Takes how far the point lies past the nearer side on each axis, and the larger of the two as the
// signed distance. This is exact inside and beside the sides, but is the Chebyshev distance beyond
// the corners.
auto box(float x0, float y0, float x1, float y1) {
    return [=](float x, float y) {
        const float dx = std::max(x0 - x, x - x1), dy = std::max(y0 - y, y - y1);
        return coverage(std::max(dx, dy));
    };
}

// The same colour at every point.
auto solid(Rgba c) {
    return [=](float, float) { return c; };
}

// Landscape at dusk: sky gradient, sun, layered hills, lake, house and trees.
Canvas landscape() {
    Canvas c(512, 384);
    c.paint(everywhere, [](float, float y) {
        // The sky runs from deep blue at the top to orange at y = 150, then to yellow by y = 230;
        // the clamp in mix holds yellow below that.
        return y < 150 ? mix(rgb(0x2b3a8c), rgb(0xf08a5d), y / 150) : mix(rgb(0xf08a5d), rgb(0xf9d976), (y - 150) / 80);
    });
    // A faint halo whose alpha is 0.25 at the sun's centre and falls to 0 at radius 70.
    c.paint(circle(380, 150, 70), [](float x, float y) {
        return rgb(0xffd166, 0.25f * (1 - std::hypot(x - 380, y - 150) / 70));
    });
    // The ramp spans the disc from its top (y = 116) to its bottom (y = 184).
    c.paint(circle(380, 150, 34), [](float x, float y) { return mix(rgb(0xfff3b0), rgb(0xffb347), (y - 116) / 68); });
    // Covers everything below a sine curve: a pixel is inside where y exceeds base −
    // amp·sin(x·freq + phase).
    auto hill = [](float base, float amp, float freq, float phase) {
        return [=](float x, float y) { return coverage(base - amp * std::sin(x * freq + phase) - y); };
    };
    // The far hill goes first so that the near hill covers its lower part.
    c.paint(hill(215, 30, 0.013f, 1.0f), [](float, float y) { return mix(rgb(0x7b5ea7), rgb(0x4a3b6b), (y - 180) / 60); });
    c.paint(hill(250, 22, 0.021f, 2.5f), [](float, float y) { return mix(rgb(0x3f8f5f), rgb(0x23573a), (y - 225) / 50); });
    // Lake with a rippled reflection of the sky.
    c.paint(box(-1, 275, 513, 385), [](float x, float y) {
        const float ripple = 0.5f + 0.5f * std::sin(y * 0.9f + std::sin(x * 0.05f) * 3);
        return mix(mix(rgb(0xf0a060), rgb(0x2b3a8c), (y - 275) / 110), rgb(0xfff0c0), ripple * 0.15f);
    });
    // The min of two half-plane coverages keeps only the band between the wavy bank and 12 pixels
    // below it.
    c.paint([](float x, float y) {
                const float bank = 282 - 8 * std::sin(x * 0.03f + 0.3f);
                return std::min(coverage(bank - y), coverage(y - bank - 12));
            },
            [](float, float y) { return mix(rgb(0x5aa55a), rgb(0x2f6b34), (y - 270) / 20); });
    // The wall and the roof below change shade at x = 105, the house's centre line.
    c.paint(box(60, 214, 150, 270), [](float x, float) { return x < 105 ? rgb(0xd9c5a0) : rgb(0xb79e78); });
    // A triangle whose half-width grows by 1.3 per pixel down from an apex at y = 176, cut off at
    // y = 216.
    c.paint([](float x, float y) { return coverage(std::max(y - 216, std::abs(x - 105) - (y - 176) * 1.3f)); },
            [](float x, float) { return x < 105 ? rgb(0xa23b3b) : rgb(0x7a2626); });
    c.paint(box(95, 238, 115, 270), solid(rgb(0x4a2f1f)));
    c.paint(box(70, 226, 86, 240), solid(rgb(0xffe48a)));
    c.paint(box(124, 226, 140, 240), solid(rgb(0xffe48a)));
    // Five trees are placed 55 pixels apart, with every other one 8 pixels higher. Each crown is a
    // triangle with its apex 60 pixels above ty and its base at ty.
    for (int i = 0; i < 5; ++i) {
        const float tx = 200 + i * 55.0f, ty = 262 - (i % 2) * 8.0f;
        c.paint(box(tx - 3, ty - 10, tx + 3, ty + 12), solid(rgb(0x5b3a22)));
        c.paint([=](float x, float y) { return coverage(std::max(y - ty, std::abs(x - tx) - (y - ty + 60) * 0.3f)); },
                [=](float x, float y) {
                    return mix(rgb(0x3d9b4f), rgb(0x1d4f2a), (x - tx + 10) / 24 + (y - ty + 40) / 160);
                });
    }
    return c;
}

// A potion bottle on a transparent background: glass, liquid, cork, shine.
Canvas potion() {
    // The background stays transparent because no layer covers the whole canvas.
    Canvas c(256, 256);
    const float cx = 128;
    auto bulb = circle(cx, 160, 70);
    // The glass alpha rises from 0.55 at the centre to 0.8 at the rim, and the liquid is
    // composited over it.
    c.paint(bulb, [&](float x, float y) {
        const float d = std::hypot(x - cx, y - 160) / 70;
        return mix(rgb(0xcfe8ff, 0.55f), rgb(0x7fa8d8, 0.8f), d);
    });
    // The min of the bulb's coverage and a half-plane fills the bulb only below y = 150.
    c.paint([&](float x, float y) { return std::min(bulb(x, y), coverage(150 - y)); }, [&](float x, float y) {
        return mix(rgb(0xff5fa2), rgb(0x7b1fa2), (y - 150) / 80 + std::abs(x - cx) / 200);
    });
    c.paint(box(cx - 20, 48, cx + 20, 100), [&](float x, float) { return mix(rgb(0xcfe8ff, 0.6f), rgb(0x8fb3dd, 0.85f), std::abs(x - cx) / 20); });
    c.paint(box(cx - 16, 26, cx + 16, 54), [](float, float y) { return mix(rgb(0xc48a52), rgb(0x7a4b25), (y - 26) / 28); });
    c.paint(circle(cx - 30, 130, 14), solid(rgb(0xffffff, 0.7f)));
    c.paint(circle(cx + 22, 190, 6), solid(rgb(0xffd6f0, 0.8f)));
    c.paint(circle(cx - 5, 175, 4), solid(rgb(0xffd6f0, 0.8f)));
    return c;
}

// Tiles and shapes: a bold graphic with hard edges, gradients and soft glow.
Canvas tiles() {
    Canvas c(384, 384);
    c.paint(everywhere, [](float x, float y) {
        // A 48-pixel checkerboard whose darker squares are the base blended a quarter toward
        // black.
        const bool dark = (int(x) / 48 + int(y) / 48) % 2 == 0;
        const Rgba base = mix(rgb(0x1b998b), rgb(0x2d3047), (x + y) / 768);
        return dark ? mix(base, rgb(0x000000), 0.25f) : base;
    });
    c.paint(circle(192, 192, 120), [](float x, float y) {
        return rgb(0xfffd82, 0.35f * (1 - std::hypot(x - 192, y - 192) / 120));
    });
    c.paint(circle(192, 192, 80), [](float x, float y) {
        // The angle around the centre; sin(3a) gives three colour lobes around the disc.
        const float a = std::atan2(y - 192, x - 192);
        return mix(rgb(0xff9b71), rgb(0xe84855), 0.5f + 0.5f * std::sin(a * 3));
    });
    // A diamond: the Manhattan distance from the centre minus 46.
    c.paint([](float x, float y) { return coverage(std::abs(x - 192) + std::abs(y - 192) - 46); },
            [](float x, float y) { return mix(rgb(0xfffd82), rgb(0xf4a259), (y - 146) / 92); });
    // Eight dots lie 45 degrees apart on a 140-pixel ring; odd ones are opaque and even ones
    // translucent.
    for (int i = 0; i < 8; ++i) {
        const float a = i * 3.14159265f / 4;
        c.paint(circle(192 + std::cos(a) * 140, 192 + std::sin(a) * 140, 14),
                solid(i % 2 ? rgb(0x8ac6d0) : rgb(0xb8f3ff, 0.8f)));
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Each call runs before `&& ok`, so every sample is attempted even after a failure, and ok
    // keeps any failure.
    bool ok = landscape().save(dir + "/sample.png");
    ok = potion().save(dir + "/potion.png") && ok;
    ok = tiles().save(dir + "/tiles.png") && ok;
    if (!ok) {
        std::fprintf(stderr, "could not write the samples into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
