/*
 * Decodes a PNG held in memory with libpng and checks files with the pngcheck tool. decodePng
 * feeds libpng from a MemoryInput cursor through readFromMemory; each libpng error, a read past
 * the end included, goes to onError, which stores the message in the result and jumps back to the
 * setjmp point in decodePng, where the structs are freed and ok stays false. The header fields are
 * taken before the transforms, so they describe the file as stored, while rgba holds the
 * transformed 8-bit RGBA rows.
 */
#include "support/png_decode.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace TestSupport {
namespace {

struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (in->at + length > in->bytes->size()) png_error(png, "read past the end");
    std::memcpy(out, in->bytes->data() + in->at, length);
    in->at += length;
}

void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    // libpng needs its error handler not to return; this jumps to the setjmp in decodePng.
    png_longjmp(png, 1);
}

// Warnings are dropped so that they print nothing.
void onWarning(png_structp, png_const_charp) {}

}  // namespace

DecodedPng decodePng(const std::vector<uint8_t>& bytes) {
    DecodedPng result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &result.error, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        result.error = "libpng setup failed";
        png_destroy_read_struct(&png, &info, nullptr);
        return result;
    }
    MemoryInput input{&bytes};
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.ok = false;
        result.rgba.clear();
        return result;
    }
    png_set_read_fn(png, &input, readFromMemory);
    png_read_info(png, info);
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    result.bitDepth = png_get_bit_depth(png, info);
    result.colorType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &result.paletteSize) == 0) result.paletteSize = 0;
    png_bytep alphas = nullptr;
    png_color_16p trnsColor = nullptr;
    if (png_get_tRNS(png, info, &alphas, &result.transparencyCount, &trnsColor) == 0) result.transparencyCount = 0;

    // Palettes, low-depth grey and tRNS become full channels with alpha, 16-bit samples drop to 8,
    // grey becomes RGB, and an image still without alpha gets 0xFF after each pixel, so every row
    // is width * 4 bytes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    result.rgba.resize(size_t(result.width) * result.height * 4);
    rows.resize(result.height);
    for (uint32_t y = 0; y < result.height; ++y) rows[y] = result.rgba.data() + size_t(y) * result.width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    result.ok = true;
    return result;
}

bool pngcheckPasses(const std::string& path, std::string* output) {
    const std::string command = "pngcheck '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string text;
    std::array<char, 256> buffer;
    while (std::fgets(buffer.data(), int(buffer.size()), pipe)) text += buffer.data();
    const int status = ::pclose(pipe);
    if (output) *output = text;
    return status == 0 && text.find("OK:") != std::string::npos;
}

}  // namespace TestSupport
