#include "platform/image_limits.h"

namespace ImageLimits {

bool fits(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
}

}  // namespace ImageLimits

bool isValidImage(const Image& image) {
    return image.data != nullptr && ImageLimits::fits(image.width, image.height);
}

bool isValidRgba8(const Image& image) { return image.format == PixelFormat::Rgba8 && isValidImage(image); }

bool hasRgba8Pixels(const Image& image) {
    return image.data != nullptr && image.format == PixelFormat::Rgba8 && image.width > 0 && image.height > 0;
}
