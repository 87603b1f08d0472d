/*
 * Puts a valid RGBA8 image into a Texture2D, updating a single-level texture of the same size in
 * place, otherwise creating a replacement first and only then unloading the old one.
 */
#include "gpu/texture_upload.h"

#include "gpu/gpu_texture.h"
#include "platform/image_limits.h"

bool uploadTexture(const Image& image, Texture2D& texture) {
    if (!isValidRgba8(image)) return false;
    if (texture.id != 0 && texture.width == image.width && texture.height == image.height && texture.mipmaps <= 1 &&
        image.mipmaps <= 1) {
        GpuTexture::update(texture, image);
        // Rebuilding from the first five fields resets cell size to 1 and offsets to 0.
        texture = Texture2D{texture.id, texture.width, texture.height, texture.mipmaps, texture.format};
        return true;
    }
    Texture2D created;
    if (!GpuTexture::create(image, created)) return false;
    GpuTexture::unload(texture);
    texture = created;
    return true;
}
