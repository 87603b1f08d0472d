/*
 * Writes test pictures to disk. Photo-like samples are made opaque, then saved either as PNG
 * through the project encoder and an atomic write or as quality-90 JPEG through stb_image_write.
 * Stripe PNGs go through the same PNG path, and the 1-bit grey PNG is streamed a row at a time
 * with libpng. Each writer throws std::runtime_error naming the path when writing fails.
 */
#include "support/batch_fixtures.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "support/test_images.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace TestSupport {
namespace {

TestImage opaqueSample(int width, int height, unsigned seed) {
    TestImage image = TestImages::photoLike(width, height, seed);
    auto* px = static_cast<uint8_t*>(image.image.data);
    // Pixels are 4 bytes of RGBA, so byte i*4+3 is pixel i's alpha; setting it to 255 leaves every
    // sample opaque.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) px[i * 4 + 3] = 255;
    return image;
}

void writePng(const std::filesystem::path& path, const Image& image) {
    if (!writeFileAtomic(path.string(), encodePngRgba(image))) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void writeSamplePng(const std::filesystem::path& path, int width, int height, unsigned seed) {
    writePng(path, opaqueSample(width, height, seed).image);
}

void writeSampleJpg(const std::filesystem::path& path, int width, int height, unsigned seed) {
    const TestImage image = opaqueSample(width, height, seed);
    if (!stbi_write_jpg(path.c_str(), width, height, 4, image.image.data, 90))
        throw std::runtime_error("cannot write " + path.string());
}

void writeStripesPng(const std::filesystem::path& path, int width, int height, const std::vector<Color>& colors) {
    TestImage image = TestImages::solid(width, height, Color{0, 0, 0, 255});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.set(x, y, colors[size_t(x) * colors.size() / size_t(width)]);
    writePng(path, image.image);
}

void writeBlackGreyPng(const std::filesystem::path& path, int width, int height) {
    // One bit per pixel, rounded up to whole bytes (width 9 needs 2). The bits stay zero, meaning
    // black, and the same row is written for every line.
    std::vector<png_byte> row(size_t(width + 7) / 8, 0);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp, so a failure during a later write also
    // lands here, frees the structs, closes the file and throws.
    if (!file || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (file) std::fclose(file);
        throw std::runtime_error("cannot write " + path.string());
    }
    png_init_io(png, file);
    // Level 1 keeps very large images quick to compress.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

}  // namespace TestSupport
