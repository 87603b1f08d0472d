#include "core/image_records.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/image_decode.h"
#include "platform/pixel_memory.h"
#include "platform/trace_log.h"

void ensureRgba8(Image& image) {
    if (!image.data || image.format == PixelFormat::Rgba8) return;
    const bool coreConverts = image.mipmaps <= 1 && (image.format == PixelFormat::Grayscale ||
                                                     image.format == PixelFormat::GrayAlpha ||
                                                     image.format == PixelFormat::Rgb8);
    if (!coreConverts) {
        ImageOps::convert(image, PixelFormat::Rgba8);
        return;
    }
    if (image.width < 1 || image.height < 1) return;
    const size_t count = size_t(image.width) * size_t(image.height);
    auto* out = static_cast<uint8_t*>(PixelMemory::allocatePixels(count * 4));
    if (!out) return;
    const auto* in = static_cast<const uint8_t*>(image.data);
    switch (image.format) {
        case PixelFormat::Grayscale:
            for (size_t i = 0; i < count; ++i) {
                out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = in[i];
                out[i * 4 + 3] = 255;
            }
            break;
        case PixelFormat::GrayAlpha:
            for (size_t i = 0; i < count; ++i) {
                out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = in[i * 2];
                out[i * 4 + 3] = in[i * 2 + 1];
            }
            break;
        default:  // Rgb8
            for (size_t i = 0; i < count; ++i) {
                std::memcpy(out + i * 4, in + i * 3, 3);
                out[i * 4 + 3] = 255;
            }
            break;
    }
    PixelMemory::releasePixels(image.data);
    image.data = out;
    image.format = PixelFormat::Rgba8;
    image.mipmaps = 1;
}

void shareImagePixels(SharedImage& target, Image& image) {
    // Owned from here on: if the shared owner cannot be allocated, `owned`
    // still frees the buffer on the way out, and the record never dangles.
    OwnedImage owned(std::exchange(image, Image{}));
    const Image taken = owned.image;
    target.owner = std::make_shared<const OwnedImage>(std::move(owned));
    target.image = taken;
    target.durationMs = -1;
}

namespace {

// Shares `image` into `target` when it is valid RGBA8 after conversion, else
// frees it. `image` is empty afterwards.
bool convertAndShare(SharedImage& target, Image& image) {
    OwnedImage owned(std::exchange(image, Image{}));
    if (isValidImage(owned.image)) ensureRgba8(owned.image);
    if (!isValidRgba8(owned.image)) return false;
    SharedImage staged;
    try {
        shareImagePixels(staged, owned.image);
    } catch (const std::bad_alloc&) {
        return false;  // the buffer went with the failed owner
    }
    target = std::move(staged);
    return true;
}

}  // namespace

bool adoptImage(SharedImage& target, Image& image) {
    if (!image.data) {
        image = Image{};
        return false;
    }
    return convertAndShare(target, image);
}

bool copyToSharedImage(SharedImage& target, const Image& image) {
    if (!isValidImage(image)) return false;
    Image copy = ImageOps::copy(image).release();
    return convertAndShare(target, copy);
}

DecodeFailure decodeSharedImage(SharedImage& target, const std::string& path) {
    // Decoded a row at a time straight into RGBA8: neither the file's bytes
    // nor a copy in its own layout are held beside the pixels, and the rows
    // are converted as ensureRgba8 converts. The decoder keeps to
    // ImageLimits: any pixels it returns are valid.
    OwnedImage image;
    size_t stride = 0;
    const RgbaRowSink sink{[&](int width, int height) {
                               image = ImageOps::allocateRgba8(width, height);
                               stride = size_t(width) * 4;
                               return !image.empty();
                           },
                           [&](int y, const uint8_t* rgba) {
                               std::memcpy(static_cast<uint8_t*>(image.image.data) + size_t(y) * stride, rgba, stride);
                               return true;
                           }};
    DecodeFailure failure = decodeImageFileRows(path, sink);
    // The sink refuses only a buffer it could not have.
    if (failure == DecodeFailure::Stopped) failure = DecodeFailure::OutOfMemory;
    if (failure == DecodeFailure::None && !isValidRgba8(image.image)) failure = DecodeFailure::Damaged;
    if (failure == DecodeFailure::None) {
        Image taken = image.release();
        if (!convertAndShare(target, taken)) failure = DecodeFailure::OutOfMemory;
    }
    if (failure != DecodeFailure::None)
        TraceLog::warning("Could not load the image (%s): %s", decodeFailureLogText(failure), path.c_str());
    return failure;
}

bool loadSharedImage(SharedImage& target, const std::string& path) {
    return decodeSharedImage(target, path) == DecodeFailure::None;
}

void moveSharedImage(SharedImage& target, SharedImage& source) {
    if (&target == &source) return;
    target = source;
    source = SharedImage{};
}

void resetSharedImage(SharedImage& image) { image = SharedImage{}; }
