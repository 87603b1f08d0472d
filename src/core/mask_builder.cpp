/*
 * Turns an image, or a separate mask image of the same size, into one byte per pixel: 255 where
 * the pixel passes the threshold test and 0 otherwise, flipped when inverted. Any failure returns
 * an empty mask.
 */
#include "core/mask_builder.h"

#include <new>

#include "core/image_records.h"

namespace {

// Rec. 709 luma of the bytes, 0..1. In float, where white comes out at
// exactly 1 and so passes the highest threshold.
float brightness(const uint8_t* p) {
    return (p[0] * 0.2126f + p[1] * 0.7152f + p[2] * 0.0722f) / 255.0f;
}

}  // namespace

std::vector<uint8_t> buildMaskFromImage(const Image& image, const ProcessingSettings& settings,
                                        const Image* maskImage) {
    if (!image.data || !settings.maskEnabled) return {};
    // A size outside the image limits cannot be a real image; no mask.
    if (!ImageLimits::fits(image.width, image.height)) return {};
    const bool fromMaskImage = settings.maskSource == MaskSource::ImageFile;
    if (fromMaskImage) {
        if (!maskImage || !maskImage->data) return {};
        if (maskImage->width != image.width || maskImage->height != image.height) return {};
    }
    const Image& read = fromMaskImage ? *maskImage : image;

    // Holds the RGBA8 copy of a non-RGBA8 source so `pixels` stays valid through the loop below.
    OwnedImage converted;
    const uint8_t* pixels = static_cast<const uint8_t*>(read.data);
    if (read.format != PixelFormat::Rgba8) {
        converted = copyAsRgba8(read);
        if (converted.empty()) return {};
        pixels = static_cast<const uint8_t*>(converted.image.data);
    }
    const size_t count = size_t(image.width) * size_t(image.height);

    bool alphaTest = settings.maskSource == MaskSource::Alpha;
    // A mask image with any alpha other than 255 is tested on alpha, not brightness; the scan
    // stops at the first such pixel.
    if (fromMaskImage) {
        for (size_t k = 0; k < count && !alphaTest; ++k) alphaTest = pixels[k * 4 + 3] != 255;
    }
    const float threshold = settings.maskThreshold;
    const bool invert = settings.maskInvert;

    std::vector<uint8_t> mask;
    try {
        mask.resize(count);
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* p = pixels + k * 4;
        const bool pass = alphaTest ? p[3] / 255.0f >= threshold : brightness(p) >= threshold;
        // pass != invert flips the result when inverted: at threshold 0.5, grey 128 gives about
        // 0.502, so 255, or 0 inverted.
        mask[k] = pass != invert ? 255 : 0;
    }
    return mask;
}
