/*
 * The one acceptance test the crop, rotation, flip and warp code runs before reading source
 * pixels.
 */
#include "core/transform_image.h"

namespace TransformImage {

bool isAcceptedSource(const Image& source) {
    return source.data != nullptr && source.width >= 1 && source.height >= 1 &&
           source.format == PixelFormat::Rgba8 && source.mipmaps <= 1;
}

}  // namespace TransformImage
