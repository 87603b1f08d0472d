// Test images that free their pixels, and small ways to fill them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/image.h"

struct OwnedImage {
    Image image;

    OwnedImage() = default;
    explicit OwnedImage(Image taken) : image(taken) {}
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    OwnedImage(OwnedImage&& other) noexcept : image(std::exchange(other.image, Image{})) {}
    OwnedImage& operator=(OwnedImage&& other) noexcept {
        if (this != &other) {
            ImageOps::unload(image);
            image = std::exchange(other.image, Image{});
        }
        return *this;
    }
    ~OwnedImage() { ImageOps::unload(image); }

    Color at(int x, int y) const {
        const uint8_t* p = static_cast<const uint8_t*>(image.data) + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        return Color{p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, Color c) {
        uint8_t* p = static_cast<uint8_t*>(image.data) + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
};

// An RGBA8 image whose pixel (x, y) is fill(x, y).
inline OwnedImage makeRgbaImage(int width, int height, const std::function<Color(int, int)>& fill) {
    OwnedImage out(ImageOps::generateColor(width, height, Color{}));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.set(x, y, fill(x, y));
    return out;
}

inline OwnedImage makeSolidImage(int width, int height, Color color) {
    return OwnedImage(ImageOps::generateColor(width, height, color));
}
