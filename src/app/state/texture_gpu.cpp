/*
 * Builds the TextureGpu set whose callables forward to the OpenGL upload, allocation, row update
 * and unload helpers. The lambdas capture nothing, so copies of the set can be kept anywhere.
 */
#include "app/state/texture_gpu.h"

#include "gpu/gpu_texture.h"
#include "gpu/texture_upload.h"

TextureGpu TextureGpu::onContext() {
    TextureGpu gpu;
    gpu.upload = [](const Image& image, Texture2D& texture) { return uploadTexture(image, texture); };
    gpu.allocate = [](int width, int height, Texture2D& texture) {
        return GpuTexture::allocate(width, height, texture);
    };
    gpu.uploadRows = [](const Texture2D& texture, const Image& image, int firstRow, int rowCount) {
        GpuTexture::updateRows(texture, image, firstRow, rowCount);
    };
    gpu.unload = [](Texture2D& texture) { GpuTexture::unload(texture); };
    return gpu;
}
