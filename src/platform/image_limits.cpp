/*
 * Implements the size checks. fits holds the bounds, and isValidImage and isValidRgba8 add data
 * and format tests on top of it. hasRgba8Pixels tests only data, format and positive sides.
 */
#include "platform/image_limits.h"

#include "platform/text.h"

namespace ImageLimits {

bool fits(int64_t width, int64_t height) {
    // Short-circuiting means the product is formed only for sides up to maxSide, so it stays
    // within 2^28 in int64_t.
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
}

std::string tooLargeMessage(int width, int height) {
    if (width > maxSide || height > maxSide)
        return formatText("That image is %dx%d. The limit is %d pixels per side.", width, height, maxSide);
    // Sides are tested first, so a 20000 x 10 image is reported by its side, not its megapixels.
    const int64_t pixels = int64_t(width) * height;
    // Megapixels round up: 67,200,000 pixels reads as 68 MP against a limit of 67.
    if (pixels > maxPixels)
        return formatText("That image is %lld MP. The limit is %lld MP.",
                          static_cast<long long>((pixels + 999999) / 1000000), static_cast<long long>(maxPixels / 1000000));
    return {};
}

}  // namespace ImageLimits

bool isValidImage(const Image& image) {
    return image.data != nullptr && ImageLimits::fits(image.width, image.height);
}

bool isValidRgba8(const Image& image) { return image.format == PixelFormat::Rgba8 && isValidImage(image); }

bool hasRgba8Pixels(const Image& image) {
    return image.data != nullptr && image.format == PixelFormat::Rgba8 && image.width > 0 && image.height > 0;
}
