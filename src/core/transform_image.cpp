#include "core/transform_image.h"

#include <cstdlib>

namespace TransformImage {

bool isAcceptedSource(const Image& source) {
    return source.data != nullptr && source.width >= 1 && source.height >= 1 &&
           source.format == PixelFormat::Rgba8 && source.mipmaps <= 1;
}

bool fitsOutputLimits(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
}

Image allocate(int width, int height) {
    Image out;
    if (!fitsOutputLimits(width, height)) return out;
    void* pixels = std::malloc(size_t(width) * size_t(height) * 4);
    if (!pixels) return out;
    out.data = pixels;
    out.width = width;
    out.height = height;
    out.mipmaps = 1;
    out.format = PixelFormat::Rgba8;
    return out;
}

}  // namespace TransformImage
