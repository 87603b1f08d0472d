// The program's image record and the whole-image operations that work on a
// record in place: convert, resize, free. The ones that make a new buffer
// (decode, copy, allocate) return its owner and live in owned_image.h. Pixel
// memory comes from PixelMemory (malloc-compatible) so buffers can move
// between owners.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixel layouts. Unknown is an empty record's; the others keep the numbers
// the program has always given them.
enum class PixelFormat : int {
    Unknown = 0,
    Grayscale = 1,  // one byte: gray
    GrayAlpha = 2,  // two bytes: gray, alpha
    Rgb8 = 4,       // three bytes: R, G, B
    Rgba8 = 7,      // four bytes: R, G, B, A
};

struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const Color&) const = default;
};

// Pixels row after row with no gap. `data` is owned by whoever holds the
// record; release it with ImageOps::unload.
struct Image {
    void* data = nullptr;
    int width = 0;
    int height = 0;
    int mipmaps = 0;
    PixelFormat format = PixelFormat::Unknown;
};

namespace ImageOps {

// Bytes per pixel of a format this layer knows, 0 for any other.
int bytesPerPixel(PixelFormat format);

// Converts in place to `newFormat` (any of the four formats above). Images
// with several mip levels keep only the first level. Unknown formats stay.
void convert(Image& image, PixelFormat newFormat);

// Resizes in place by nearest-neighbour sampling; RGBA8 and the other known
// formats alike.
void resizeNearestInPlace(Image& image, int newWidth, int newHeight);

// Frees the pixels and leaves the record empty.
void unload(Image& image);

// Total bytes of the first mip level.
size_t dataSize(const Image& image);

}  // namespace ImageOps

namespace FileData {

// Reads a whole file. False when it cannot be opened or read.
bool load(const std::string& path, std::vector<uint8_t>& out);

}  // namespace FileData
