/*
 * Implements OwnedImage's transfers. Moves take the buffer with std::exchange and leave the source
 * as an empty Image, while reset and the destructor free through ImageOps::unload.
 */
#include "platform/owned_image.h"

#include <utility>

OwnedImage::OwnedImage(OwnedImage&& other) noexcept : image(std::exchange(other.image, Image{})) {}

OwnedImage& OwnedImage::operator=(OwnedImage&& other) noexcept {
    if (this != &other) reset(std::exchange(other.image, Image{}));
    return *this;
}

OwnedImage::~OwnedImage() { ImageOps::unload(image); }

void OwnedImage::reset(Image taken) noexcept {
    // Taking over the buffer already held must not free it.
    if (taken.data != image.data) ImageOps::unload(image);
    image = taken;
}

Image OwnedImage::release() noexcept { return std::exchange(image, Image{}); }

OwnedImage OwnedImage::clone() const { return ImageOps::copy(image); }

OwnedImage copyAsRgba8(const Image& source) {
    OwnedImage copy = ImageOps::copy(source);
    if (copy.empty()) return copy;
    ImageOps::convert(copy.image, PixelFormat::Rgba8);
    // When convert leaves the format unchanged, the copy is dropped, so callers get RGBA8 or
    // nothing.
    if (copy.image.format != PixelFormat::Rgba8) copy.reset();
    return copy;
}

std::vector<Image> imageViews(const std::vector<OwnedImage>& images) {
    std::vector<Image> views;
    views.reserve(images.size());
    // These are records only, so a view goes stale once its element is reset, moved from or
    // destroyed.
    for (const OwnedImage& owned : images) views.push_back(owned.image);
    return views;
}
