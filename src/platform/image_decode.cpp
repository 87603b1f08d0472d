#include "platform/image_decode.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "platform/image_limits.h"
#include "platform/jpeg_decode.h"
#include "platform/pixel_memory.h"
#include "platform/png_decode.h"
#include "platform/text.h"

namespace {

DecodedImage failed() {
    DecodedImage result;
    result.message = tr("Could not read the image.");
    return result;
}

bool isKnownType(const std::string& typeHint) {
    std::string ext = typeHint;
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    static const char* const known[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif"};
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return ext == k; });
}

PixelFormat formatForChannels(int channels) {
    switch (channels) {
        case 1: return PixelFormat::Grayscale;
        case 2: return PixelFormat::GrayAlpha;
        case 3: return PixelFormat::Rgb8;
        default: return PixelFormat::Rgba8;
    }
}

// Collects a row decoder's rows into one image in the file's own layout.
struct WholeImage {
    OwnedImage image;
    size_t rowBytes = 0;

    DecodeRows sink() {
        return DecodeRows{[this](int width, int height, int channels) {
                              rowBytes = size_t(width) * size_t(channels);
                              void* pixels = PixelMemory::allocatePixels(rowBytes * size_t(height));
                              if (!pixels) return false;
                              image.reset(Image{pixels, width, height, 1, formatForChannels(channels)});
                              return true;
                          },
                          [this](int y, const uint8_t* pixels) {
                              std::memcpy(static_cast<uint8_t*>(image.image.data) + size_t(y) * rowBytes, pixels,
                                          rowBytes);
                              return true;
                          }};
    }
};

// One row of `format` pixels as RGBA8, with the conversion ensureRgba8 makes.
void rowToRgba8(const uint8_t* in, PixelFormat format, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x, out += 4) {
        switch (format) {
            case PixelFormat::Grayscale:
                out[0] = out[1] = out[2] = in[x];
                out[3] = 255;
                break;
            case PixelFormat::GrayAlpha:
                out[0] = out[1] = out[2] = in[x * 2];
                out[3] = in[x * 2 + 1];
                break;
            case PixelFormat::Rgb8:
                std::memcpy(out, in + size_t(x) * 3, 3);
                out[3] = 255;
                break;
            default: std::memcpy(out, in + size_t(x) * 4, 4); break;
        }
    }
}

// A DecodeRows that converts each row to RGBA8 for `sink`.
DecodeRows rgbaRows(const RgbaRowSink& sink, std::vector<uint8_t>& rgba, PixelFormat& format, int& width) {
    return DecodeRows{[&](int w, int h, int channels) {
                          width = w;
                          format = formatForChannels(channels);
                          rgba.resize(size_t(w) * 4);
                          return sink.begin(w, h);
                      },
                      [&](int y, const uint8_t* pixels) {
                          if (format == PixelFormat::Rgba8) return sink.row(y, pixels);
                          rowToRgba8(pixels, format, width, rgba.data());
                          return sink.row(y, rgba.data());
                      }};
}

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileClose>;

// The first bytes of a file the decoders may take: a PNG, JPEG, GIF or BMP
// signature, or any start for a file named .tga (that format has none).
bool startsLikeAnImage(const uint8_t* head, size_t size, const std::string& typeHint) {
    std::string ext = typeHint;
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".tga") return true;
    return PngDecode::hasSignature(head, size) || JpegDecode::hasSignature(head, size) ||
           (size >= 4 && std::memcmp(head, "GIF8", 4) == 0) || (size >= 2 && head[0] == 'B' && head[1] == 'M');
}

// Opens an image file for reading, or nothing when it is longer than any
// allowed image can need or does not start like an image: such a file is
// refused before its body is read.
File openImageFile(const std::string& path, const std::string& typeHint) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return nullptr;
    struct stat st {};
    if (::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > ImageLimits::maxFileBytes)
        return nullptr;
    uint8_t head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (!startsLikeAnImage(head, got, typeHint)) return nullptr;
    std::rewind(file.get());
    return file;
}

bool readWhole(FILE* file, std::vector<uint8_t>& bytes) {
    bytes.clear();
    struct stat st {};
    if (::fstat(fileno(file), &st) == 0 && st.st_size > 0) bytes.reserve(size_t(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file);
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (n < sizeof buffer) return !std::ferror(file);
    }
}

}  // namespace

DecodedImage decodeImageBytes(const uint8_t* bytes, size_t size, const std::string& typeHint) {
    if (!bytes || size == 0 || !isKnownType(typeHint) || !startsLikeAnImage(bytes, size, typeHint)) return failed();
    DecodedImage result;
    // The content picks the decoder, as before: a PNG named .jpg still reads.
    try {
        if (PngDecode::hasSignature(bytes, size)) {
            WholeImage whole;
            if (PngDecode::decodeBytes(bytes, size, whole.sink())) result.image = std::move(whole.image);
        } else if (JpegDecode::hasSignature(bytes, size)) {
            result.image = JpegDecode::decode(bytes, size);
        } else {
            result.image = ImageOps::loadFromMemory(typeHint.c_str(), bytes, size);
        }
    } catch (const std::bad_alloc&) {
        result.image.reset();
    }
    // The header was bounded before decoding; the pixels are checked too so
    // callers can rely on the limits.
    if (!isValidImage(result.image.image)) return failed();
    return result;
}

bool readImageFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    try {
        const File file = openImageFile(path, path.substr(dot));
        if (file && readWhole(file.get(), bytes)) return true;
    } catch (const std::bad_alloc&) {
    }
    std::vector<uint8_t>().swap(bytes);
    return false;
}

DecodedImage decodeImageFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!readImageFileBytes(path, bytes)) return failed();
    return decodeImageBytes(bytes.data(), bytes.size(), path.substr(path.rfind('.')));
}

size_t decodeWorkingBytes(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    struct stat st {};
    if (!file || ::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    uint8_t head[33] = {};
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (PngDecode::hasSignature(head, got)) return PngDecode::workingBytes(head, got);
    if (JpegDecode::hasSignature(head, got)) return size_t(st.st_size);
    return 0;
}

std::string decodeImageFileRows(const std::string& path, const RgbaRowSink& sink) {
    const std::string unreadable = tr("Could not read the image.");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0 || !isKnownType(path.substr(dot))) return unreadable;
    std::vector<uint8_t> rgba;
    PixelFormat format = PixelFormat::Unknown;
    int width = 0;
    try {
        File file = openImageFile(path, path.substr(dot));
        if (!file) return unreadable;
        uint8_t head[8] = {};
        const size_t got = std::fread(head, 1, sizeof head, file.get());
        std::rewind(file.get());
        if (PngDecode::hasSignature(head, got)) {
            // Straight from the file: the compressed bytes are never held whole.
            return PngDecode::decodeFile(file.get(), rgbaRows(sink, rgba, format, width), true) ? std::string()
                                                                                                : unreadable;
        }
        if (JpegDecode::hasSignature(head, got)) {
            // The compressed bytes are held (a fraction of the pixels), the pixels only a row at a time.
            std::vector<uint8_t> bytes;
            if (!readWhole(file.get(), bytes)) return unreadable;
            file.reset();
            return JpegDecode::decodeRows(bytes.data(), bytes.size(), rgbaRows(sink, rgba, format, width))
                       ? std::string()
                       : unreadable;
        }
        file.reset();
        DecodedImage decoded = decodeImageFile(path);
        if (decoded.image.empty()) return decoded.message;
        const Image& image = decoded.image.image;
        const DecodeRows rows = rgbaRows(sink, rgba, format, width);
        const int channels = ImageOps::bytesPerPixel(image.format);
        if (!rows.begin(image.width, image.height, channels)) return unreadable;
        const size_t rowBytes = size_t(image.width) * size_t(channels);
        for (int y = 0; y < image.height; ++y)
            if (!rows.row(y, static_cast<const uint8_t*>(image.data) + size_t(y) * rowBytes)) return unreadable;
    } catch (const std::bad_alloc&) {
        return unreadable;
    }
    return {};
}
