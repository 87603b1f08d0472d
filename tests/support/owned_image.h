// Test helper: the program's image owner with per-pixel access for RGBA8
// images. The ownership is OwnedImage's (platform/owned_image.h); this adds
// only ways to build and read pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/image.h"
#include "platform/owned_image.h"

struct TestImage : OwnedImage {
    using OwnedImage::OwnedImage;
    TestImage() = default;
    TestImage(OwnedImage&& owned) noexcept : OwnedImage(std::move(owned)) {}
    TestImage(int width, int height, Color fill = Color{0, 0, 0, 255})
        : OwnedImage(ImageOps::generateColor(width, height, fill)) {}
    // Pixels given row by row.
    TestImage(int width, int height, const std::vector<Color>& pixels)
        : OwnedImage(ImageOps::generateColor(width, height, Color{})) {
        std::memcpy(image.data, pixels.data(), pixels.size() * 4);
    }

    Color* pixels() { return static_cast<Color*>(image.data); }
    const Color* pixels() const { return static_cast<const Color*>(image.data); }
    Color& at(int x, int y) { return pixels()[size_t(y) * size_t(image.width) + size_t(x)]; }
    Color at(int x, int y) const { return pixels()[size_t(y) * size_t(image.width) + size_t(x)]; }
    void set(int x, int y, Color c) { at(x, y) = c; }
    // Every byte of the first level, whatever the format.
    std::vector<uint8_t> bytes() const {
        if (empty()) return {};
        const auto* p = static_cast<const uint8_t*>(image.data);
        return std::vector<uint8_t>(p, p + ImageOps::dataSize(image));
    }
    std::vector<Color> colors() const {
        if (empty()) return {};
        return std::vector<Color>(pixels(), pixels() + size_t(image.width) * size_t(image.height));
    }
    TestImage clone() const { return TestImage(OwnedImage::clone()); }
};

// A deterministic pattern with varied colours and alphas.
inline TestImage patternImage(int width, int height, bool withTransparency = false) {
    TestImage img(width, height);
    uint32_t state = 12345u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            Color c{uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8), 255};
            if (withTransparency && ((x * 7 + y * 3) % 5 == 0)) c.a = 0;
            img.at(x, y) = c;
        }
    }
    return img;
}
