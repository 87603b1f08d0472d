// The one owner of an image's pixels. It holds an Image record whose buffer
// it frees (ImageOps::unload) when it is destroyed, reset or assigned over.
// Move-only: a move hands the buffer over and leaves the source empty, so a
// buffer always has exactly one owner. release() gives the buffer back to
// the caller, who then owns it as a plain Image.
//
// `image` is open for reading and for the in-place ImageOps operations
// (convert, resizeNearestInPlace), which replace the buffer themselves; put a new
// buffer in only through reset() so the old one is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image.h"

struct OwnedImage {
    Image image{};

    OwnedImage() = default;
    // Takes over `taken`'s buffer (none when its data is null).
    explicit OwnedImage(Image taken) noexcept : image(taken) {}
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    OwnedImage(OwnedImage&& other) noexcept;
    OwnedImage& operator=(OwnedImage&& other) noexcept;
    ~OwnedImage();

    // Frees what it held and takes `taken` over.
    void reset(Image taken = Image{}) noexcept;
    // Hands the buffer to the caller and is empty afterwards.
    Image release() noexcept;

    bool empty() const { return image.data == nullptr; }
    int width() const { return image.width; }
    int height() const { return image.height; }
    // A deep copy of the first level (ImageOps::copy); empty when there are no
    // pixels or memory runs out.
    OwnedImage clone() const;
};

// A deep copy of `source`'s first level in RGBA8 (ImageOps::copy, then
// ImageOps::convert); empty when `source` has no pixels, its layout cannot be
// converted or memory runs out. `source` is only read.
OwnedImage copyAsRgba8(const Image& source);

// The records of `images` for readers that take plain images; the pixels stay
// owned by `images`.
std::vector<Image> imageViews(const std::vector<OwnedImage>& images);

namespace ImageOps {

// A deep copy of the pixels of the first level; empty when `source` has none
// or memory runs out.
OwnedImage copy(const Image& source);

// An RGBA8 image of one level with its pixels not cleared; empty when a side
// is below 1 or memory runs out.
OwnedImage allocateRgba8(int width, int height);

// An RGBA8 image filled with one colour; empty when memory runs out.
OwnedImage generateColor(int width, int height, Color color);

}  // namespace ImageOps
