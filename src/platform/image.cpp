/*
 * Implements the in-place pixel operations on Image records, plus a whole-file reader. Buffers are
 * taken from and given back to PixelMemory. A conversion or resize builds the new buffer first and
 * frees the old one only after the new one is filled, so a failed allocation leaves the image
 * exactly as it was. Every format conversion goes pixel by pixel through RGBA, using readPixel and
 * writePixel. copy and the allocators hand their new buffers to OwnedImage. Operations that make
 * or replace pixels record a single mip level.
 */
#include "platform/image.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/owned_image.h"
#include "platform/pixel_memory.h"

namespace ImageOps {

// Unknown and any unlisted value give 0, and convert and resizeNearestInPlace then do nothing.
int bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::Grayscale: return 1;
        case PixelFormat::GrayAlpha: return 2;
        case PixelFormat::Rgb8: return 3;
        case PixelFormat::Rgba8: return 4;
        default: return 0;
    }
}

size_t dataSize(const Image& image) {
    // A zero or negative side yields 0 instead of a wrapped-around huge product.
    if (image.width <= 0 || image.height <= 0) return 0;
    return size_t(image.width) * size_t(image.height) * size_t(bytesPerPixel(image.format));
}

OwnedImage copy(const Image& source) {
    const size_t bytes = dataSize(source);
    // An empty or data-less source gives an empty owner rather than a zero-byte buffer.
    if (!source.data || bytes == 0) return OwnedImage{};
    // Further mip levels are not kept by this layer's operations.
    void* pixels = PixelMemory::allocatePixels(bytes);
    if (!pixels) return OwnedImage{};
    std::memcpy(pixels, source.data, bytes);
    // Width, height and format come from the source; only data and mipmaps are replaced.
    Image out = source;
    out.data = pixels;
    out.mipmaps = 1;
    return OwnedImage(out);
}

static void readPixel(const uint8_t* p, PixelFormat format, uint8_t rgba[4]) {
    switch (format) {
        // Gray spreads to all three colour channels, and formats without alpha read as opaque 255.
        case PixelFormat::Grayscale: rgba[0] = rgba[1] = rgba[2] = p[0]; rgba[3] = 255; break;
        case PixelFormat::GrayAlpha: rgba[0] = rgba[1] = rgba[2] = p[0]; rgba[3] = p[1]; break;
        case PixelFormat::Rgb8: rgba[0] = p[0]; rgba[1] = p[1]; rgba[2] = p[2]; rgba[3] = 255; break;
        default: std::memcpy(rgba, p, 4); break;
    }
}

static void writePixel(uint8_t* p, PixelFormat format, const uint8_t rgba[4]) {
    switch (format) {
        case PixelFormat::Grayscale:
        case PixelFormat::GrayAlpha: {
            // Rec. 601 weights, as graphics layers commonly use for gray.
            const float gray = rgba[0] * 0.299f + rgba[1] * 0.587f + rgba[2] * 0.114f;
            // Adding 0.5 rounds to nearest, and min stops a sum above 255 from wrapping when cast.
            // White gives 255 * (0.299 + 0.587 + 0.114) + 0.5 = 255.5, which is clamped to 255.
            p[0] = uint8_t(std::min(255.0f, gray + 0.5f));
            if (format == PixelFormat::GrayAlpha) p[1] = rgba[3];
            break;
        }
        // Rgb8 keeps only the first three bytes, so alpha is dropped, not blended against a
        // background.
        case PixelFormat::Rgb8: std::memcpy(p, rgba, 3); break;
        default: std::memcpy(p, rgba, 4); break;
    }
}

void convert(Image& image, PixelFormat newFormat) {
    const int fromBpp = bytesPerPixel(image.format);
    const int toBpp = bytesPerPixel(newFormat);
    if (!image.data || fromBpp == 0 || toBpp == 0) return;
    // The same format with several mip levels still runs the loop, which copies level 0 into a
    // fresh one-level buffer.
    if (image.format == newFormat && image.mipmaps <= 1) return;
    const size_t count = size_t(image.width) * size_t(image.height);
    auto* out = static_cast<uint8_t*>(PixelMemory::allocatePixels(count * toBpp));
    // On allocation failure the image keeps its old buffer, format and mip count.
    if (!out) return;
    const auto* in = static_cast<const uint8_t*>(image.data);
    uint8_t rgba[4];
    for (size_t i = 0; i < count; ++i) {
        readPixel(in + i * fromBpp, image.format, rgba);
        writePixel(out + i * toBpp, newFormat, rgba);
    }
    // The old buffer is released only after every pixel has been read from it.
    PixelMemory::releasePixels(image.data);
    image.data = out;
    image.format = newFormat;
    image.mipmaps = 1;
}

void resizeNearestInPlace(Image& image, int newWidth, int newHeight) {
    const int bpp = bytesPerPixel(image.format);
    if (!image.data || bpp == 0 || newWidth <= 0 || newHeight <= 0) return;
    auto* out = static_cast<uint8_t*>(PixelMemory::allocatePixels(size_t(newWidth) * newHeight * bpp));
    if (!out) return;
    const auto* in = static_cast<const uint8_t*>(image.data);
    for (int y = 0; y < newHeight; ++y) {
        // The source row is y * oldHeight / newHeight, rounded down, and the 64-bit product avoids
        // int overflow. Halving 4 rows to 2 samples rows 0 and 2.
        const int sy = int(int64_t(y) * image.height / newHeight);
        for (int x = 0; x < newWidth; ++x) {
            const int sx = int(int64_t(x) * image.width / newWidth);
            std::memcpy(out + (size_t(y) * newWidth + x) * bpp, in + (size_t(sy) * image.width + sx) * bpp, bpp);
        }
    }
    PixelMemory::releasePixels(image.data);
    image.data = out;
    image.width = newWidth;
    image.height = newHeight;
    image.mipmaps = 1;
}

OwnedImage allocateRgba8(int width, int height) {
    if (width <= 0 || height <= 0) return OwnedImage{};
    // Color is four one-byte members, one RGBA8 pixel.
    void* pixels = PixelMemory::allocatePixels(size_t(width) * size_t(height) * sizeof(Color));
    if (!pixels) return OwnedImage{};
    return OwnedImage(Image{pixels, width, height, 1, PixelFormat::Rgba8});
}

OwnedImage generateColor(int width, int height, Color color) {
    OwnedImage image = allocateRgba8(width, height);
    auto* pixels = static_cast<Color*>(image.image.data);
    // A failed allocation leaves data null, so the fill is skipped and the empty owner comes back.
    if (pixels) std::fill(pixels, pixels + size_t(width) * size_t(height), color);
    return image;
}

void unload(Image& image) {
    // Resetting to Image{} also clears width, height and format to an empty record's values.
    PixelMemory::releasePixels(image.data);
    image = Image{};
}

}  // namespace ImageOps

namespace FileData {

bool load(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = true;
    // Reads in 64 KiB chunks and appends each one. A short read means end of file or an error, and
    // ferror tells the two apart.
    uint8_t buffer[65536];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file);
        out.insert(out.end(), buffer, buffer + n);
        if (n < sizeof buffer) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    // On a read error the partial contents are discarded, so a false return always leaves `out`
    // empty.
    if (!ok) out.clear();
    return ok;
}

}  // namespace FileData
