// An image freed when it goes out of scope unless released, so that
// intermediate images of a stage cannot leak when a later step throws.
#pragma once

#include <utility>

#include "platform/image.h"

struct ScopedImage {
    Image image{};

    ScopedImage() = default;
    explicit ScopedImage(Image taken) : image(taken) {}
    ScopedImage(const ScopedImage&) = delete;
    ScopedImage& operator=(const ScopedImage&) = delete;
    ~ScopedImage() { ImageOps::unload(image); }

    // Frees what it held and takes `taken`.
    void reset(Image taken = Image{}) {
        ImageOps::unload(image);
        image = taken;
    }
    Image release() { return std::exchange(image, Image{}); }
};
