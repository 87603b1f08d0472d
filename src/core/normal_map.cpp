/*
 * Turns an image into a tangent-space normal map by reading each pixel's Rec. 709 luminance as a
 * height, running a 3 x 3 Sobel filter over that height field and encoding the resulting unit
 * vector as bytes. renormalizeNormalMap decodes each pixel's RGB back to a vector, rescales it to
 * unit length and re-encodes it. Both functions share encodeComponent for the float-to-byte step.
 */
#include "core/normal_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/image_records.h"
#include "core/image_resize.h"

namespace {

// v in -1..1 to a byte; the flat normal (0, 0, 1) is (128, 128, 255).
inline uint8_t encodeComponent(float v) {
    // Maps -1..1 onto 0..1 before scaling: v = 0 gives 0.5 * 255 + 0.5 = 128, v = 1 gives 255 and
    // v = -1 gives 0.
    float c = v * 0.5f + 0.5f;
    c = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;  // NaN lands on 0
    return uint8_t(c * 255.0f + 0.5f);
}

}  // namespace

OwnedImage normalMapFromHeight(const Image& height, float strength, bool flipGreen, bool wrap) {
    if (!isValidImage(height)) return OwnedImage{};
    const int w = height.width;
    const int h = height.height;

    // Other layouts are read through a converted copy.
    OwnedImage converted;
    const Image* source = &height;
    if (height.format != PixelFormat::Rgba8) {
        converted = copyAsRgba8(height);
        if (converted.empty()) return OwnedImage{};
        source = &converted.image;
    }

    // Both buffers are allocated before either is checked, so a failure in either one returns an
    // empty image.
    OwnedImage owned = allocImage(w, h);
    std::vector<float> heights;
    try {
        heights.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        return OwnedImage{};
    }
    if (owned.empty()) return OwnedImage{};

    const auto* in = static_cast<const uint8_t*>(source->data);
    for (size_t i = 0; i < heights.size(); ++i) {
        const uint8_t* p = in + i * 4;
        heights[i] = (p[1] / 255.0f) * 0.7152f + (p[0] / 255.0f) * 0.2126f + (p[2] / 255.0f) * 0.0722f;
    }
    // The converted copy is released once the heights are read, so the loop below holds only the
    // heights and the output.
    converted.reset();

    // With wrap, x = -1 and w = 8 gives (7 + 8) % 8 = 7, the opposite edge. Without it, the edge
    // pixel is reused, which makes the slope across the border flat.
    auto column = [&](int x) { return wrap ? (x + w) % w : std::clamp(x, 0, w - 1); };
    auto row = [&](int y) { return wrap ? (y + h) % h : std::clamp(y, 0, h - 1); };
    // k becomes the z component before normalising, so a larger strength gives a smaller z and a
    // steeper normal. Strength 2 gives k = 0.5, and any strength at or below 0.01 gives k = 100.
    const float k = 1.0f / (strength > 0.01f ? strength : 0.01f);
    auto* outPixels = static_cast<uint8_t*>(owned.image.data);
    for (int y = 0; y < h; ++y) {
        const float* above = &heights[size_t(row(y - 1)) * size_t(w)];
        const float* here = &heights[size_t(y) * size_t(w)];
        const float* below = &heights[size_t(row(y + 1)) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            const int left = column(x - 1), right = column(x + 1);
            const float tl = above[left], t = above[x], tr = above[right];
            const float l = here[left], r = here[right];
            const float bl = below[left], b = below[x], br = below[right];
            const float gy = -tl - 2.0f * t - tr + bl + 2.0f * b + br;  // height grows downwards
            const float gx = -tl - 2.0f * l - bl + tr + 2.0f * r + br;  // height grows to the right
            // The normal leans away from rising height, so a slope that climbs to the right tips
            // it towards -x.
            float nx = -gx;
            float ny = flipGreen ? -gy : gy;
            float nz = k;
            const float length = std::sqrt(ny * ny + nx * nx + k * k);
            if (length > 0.0f) {
                nx /= length;
                ny /= length;
                nz /= length;
            }
            uint8_t* p = outPixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            p[0] = encodeComponent(nx);
            p[1] = encodeComponent(ny);
            p[2] = encodeComponent(nz);
            p[3] = 255;
        }
    }
    return owned;
}

void renormalizeNormalMap(Image& image) {
    if (!isValidRgba8(image)) return;
    auto* p = static_cast<uint8_t*>(image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < count; ++i, p += 4) {
        // Decodes a byte to roughly -1..1: 0 gives -1, 255 gives 1 and 128 gives about 0.004.
        const float x = p[0] / 127.5f - 1.0f;
        const float y = p[1] / 127.5f - 1.0f;
        const float z = p[2] / 127.5f - 1.0f;
        const float length = std::sqrt(x * x + y * y + z * z);
        // A near-zero vector has no direction to keep, so it is replaced by the flat normal
        // instead of being divided by almost nothing.
        if (length < 0.0001f) {
            p[0] = 128;
            p[1] = 128;
            p[2] = 255;
            continue;
        }
        p[0] = encodeComponent(x / length);
        p[1] = encodeComponent(y / length);
        p[2] = encodeComponent(z / length);
    }
}
