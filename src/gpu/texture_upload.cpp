#include "gpu/texture_upload.h"

#include "gpu/gpu_texture.h"
#include "platform/image_limits.h"

bool uploadTexture(const Image& image, Texture2D& texture) {
    if (!isValidRgba8(image)) return false;
    if (texture.id != 0 && texture.width == image.width && texture.height == image.height) {
        GpuTexture::update(texture, image);
        return true;
    }
    Texture2D created;
    if (!GpuTexture::create(image, created)) return false;
    GpuTexture::unload(texture);
    texture = created;
    return true;
}
