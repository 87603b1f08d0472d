// The tests' images: the program's image owner with per-pixel access for
// RGBA8 images, and every way the tests build one. The ownership is
// OwnedImage's (platform/owned_image.h); this adds only ways to build and
// read pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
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

namespace TestImages {

// width x height of one colour.
TestImage solid(int width, int height, Color color);
// Row after row from a list of width x height colours.
TestImage fromPixels(int width, int height, std::initializer_list<Color> pixels);
// Pixel (x, y) is fill(x, y).
TestImage fromFunction(int width, int height, const std::function<Color(int, int)>& fill);
// Varied opaque colours from a fixed sequence; with `withTransparency` every
// pixel where (7x + 3y) % 5 == 0 has alpha 0.
TestImage pattern(int width, int height, bool withTransparency = false);
// Pseudo-random bytes from a seed. With `opaque` every alpha is 255; with
// `alphaZeroEvery` > 0 every n-th pixel is made fully transparent.
TestImage noise(int width, int height, uint32_t seed, bool opaque = true, int alphaZeroEvery = 0);
// A deterministic busy picture (gradients, noise, hard edges, soft alpha).
TestImage photoLike(int width, int height, uint32_t seed);

}  // namespace TestImages
