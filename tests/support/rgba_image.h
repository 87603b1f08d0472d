// Small RGBA8 fixtures for pixel tests. The images own their pixels and
// free them when they go out of scope.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/image.h"

namespace TestImages {

// An owning RGBA8 image for tests; `image` may be handed to functions that
// only read it.
struct OwnedImage {
    Image image{};
    OwnedImage() = default;
    explicit OwnedImage(Image taken) : image(taken) {}
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    OwnedImage(OwnedImage&& other) noexcept : image(other.image) { other.image = Image{}; }
    ~OwnedImage() { ImageOps::unload(image); }

    bool empty() const { return image.data == nullptr; }
    Color at(int x, int y) const;
    void set(int x, int y, Color c);
    std::vector<uint8_t> bytes() const;
};

// width x height of one colour.
OwnedImage filled(int width, int height, Color color);
// Row after row from a list of width x height colours.
OwnedImage fromPixels(int width, int height, std::initializer_list<Color> pixels);
// A deterministic busy picture (gradients, noise, hard edges, soft alpha).
OwnedImage photoLike(int width, int height, uint32_t seed);

}  // namespace TestImages
