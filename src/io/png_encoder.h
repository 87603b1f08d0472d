// PNG files from 8-bit RGBA images: true colour with alpha (colour type 6)
// and palette images of at most 256 colours (colour type 3, bit depth 1, 2,
// 4 or 8). Also the parts the other encoders reuse: the zlib stream, the
// chunk writer, the row filter step and the palette builder. Every function
// is pure and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/safe_file.h"
#include "platform/image.h"

// The DEFLATE level of zlibCompress (APNG frames, Aseprite cels); the
// header bytes 0x78 0x9C announce it as the default level.
constexpr int pngCompressionLevel = 6;

// The DEFLATE level of the PNG files encodePngRgba and encodeIndexedPng
// write, chosen by measurement (bench/png_encode_bench.cpp): see there.
constexpr int pngFileCompressionLevel = 2;

// An image's distinct colours and one palette index per pixel (row-major).
// Colours are packed R in bits 0-7 up to A in bits 24-31.
struct IndexedImage {
    std::vector<uint32_t> colors;
    std::vector<uint8_t> indices;
};

// Fills `out` with the image's colours, every fully transparent pixel merged
// into (0, 0, 0, 0), ordered by alpha ascending (first-seen order within one
// alpha). False when there are more than 256 colours or the image is not
// 8-bit RGBA; `out` must not be used then.
bool buildIndexedPalette(const Image& image, IndexedImage& out);

// A complete zlib stream (header 0x78 0x9C, DEFLATE data, Adler-32); empty on
// failure.
std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size);
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& input);

// The rows of an 8-bit RGBA image, each led by the filter type byte of the
// filter (None, Sub, Up, Average, Paeth) whose output has the smallest sum of
// absolute signed bytes; ties go to the lower filter number. Empty for an
// image that is not 8-bit RGBA.
std::vector<uint8_t> filterScanlines(const Image& image);

// Appends one chunk: length, type, data, CRC-32.
void writePngChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t length);

// The whole file around filtered scanlines: signature, IHDR, PLTE and tRNS
// when given, one IDAT, IEND. Empty when compression fails.
std::vector<uint8_t> writePng(int width, int height, int bitDepth, int colorType,
                              const std::vector<uint8_t>& palette, const std::vector<uint8_t>& transparency,
                              const std::vector<uint8_t>& scanlines);

// True-colour PNG; empty when the image is not 8-bit RGBA with pixels. An
// image of at most 256 colours is written with every row unfiltered, any
// other with filterScanlines' choice: the pixels read back the same.
std::vector<uint8_t> encodePngRgba(const Image& image);

// Palette PNG; empty on failure with the reason stored in `message` when it
// is not null.
std::vector<uint8_t> encodeIndexedPng(const Image& image, std::string* message);

// True-colour PNG written with writeFileAtomic. An image in another layout is
// converted on a copy; the caller's image is never changed. An image that
// cannot be encoded writes nothing.
WriteResult savePng(const Image& image, const std::string& path);
