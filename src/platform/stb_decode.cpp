#include "platform/stb_decode.h"

#include <cstdlib>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace StbDecode {

DecodedPixels decode(const uint8_t* bytes, size_t size) {
    DecodedPixels out;
    if (!bytes || size == 0 || size > size_t(INT32_MAX)) return out;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) return out;
    if (w < 1 || h < 1 || w > maxSide || h > maxSide || int64_t(w) * h > maxPixels) return out;
    stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 0);
    if (!pixels) return out;
    out.pixels = pixels;
    out.width = w;
    out.height = h;
    out.channels = channels;
    return out;
}

}  // namespace StbDecode
