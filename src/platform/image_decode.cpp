/*
 * Routes image files and byte buffers to the format decoders and reports each outcome as a
 * DecodeFailure, with user and log texts. openImageFile screens a file before its body is read: it
 * must be a regular file, no larger than ImageLimits::maxFileBytes, and start with recognisable
 * bytes. decodeImageBytes then chooses PNG, JPEG, BMP, colour-mapped TGA or the stb_image fallback
 * from the content. Decoders that deliver rows feed one of two adapters: WholeImage gathers the
 * rows into one buffer, and rgbaRows converts each row to RGBA8 for an RgbaRowSink. The decoding
 * entry points catch std::bad_alloc and report OutOfMemory.
 */
#include "platform/image_decode.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "platform/bmp_decode.h"
#include "platform/image_limits.h"
#include "platform/jpeg_decode.h"
#include "platform/pixel_memory.h"
#include "platform/png_decode.h"
#include "platform/stb_decode.h"
#include "platform/text.h"
#include "platform/tga_decode.h"

namespace {

// Each failure result carries an empty image and the text decodeFailureText gives for its cause.
DecodedImage failed(DecodeFailure failure) {
    DecodedImage result;
    result.failure = failure;
    result.message = decodeFailureText(failure);
    return result;
}

// Lowercases before comparing, so ".PNG" and ".Jpeg" match; the hint must include its dot.
bool isKnownType(const std::string& typeHint) {
    std::string ext = typeHint;
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    static const char* const known[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif"};
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return ext == k; });
}

// Any channel count other than 1 to 3, including 0 or 5, is taken as RGBA8.
PixelFormat formatForChannels(int channels) {
    switch (channels) {
        case 1: return PixelFormat::Grayscale;
        case 2: return PixelFormat::GrayAlpha;
        case 3: return PixelFormat::Rgb8;
        default: return PixelFormat::Rgba8;
    }
}

// Collects a row decoder's rows into one image in the file's own layout.
// Its only refusal is a buffer it could not have, so a stopped decode means
// memory ran out.
struct WholeImage {
    OwnedImage image;
    size_t rowBytes = 0;

    // Both callbacks capture this, so the WholeImage must stay in place for as long as the
    // returned sink is used. begin allocates once for the whole image; row copies row y to offset
    // y * rowBytes.
    DecodeRows sink() {
        return DecodeRows{[this](int width, int height, int channels) {
                              // rowBytes is set here because the row callback needs it for every
                              // row's offset and length.
                              rowBytes = size_t(width) * size_t(channels);
                              void* pixels = PixelMemory::allocatePixels(rowBytes * size_t(height));
                              if (!pixels) return false;
                              // reset passes the new buffer to the owner, which frees it if the
                              // decode later fails.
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
    // Writes four bytes per pixel, so `out` must hold width * 4 bytes. GrayAlpha (90, 128) becomes
    // (90, 90, 90, 128).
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
    // Everything is captured by reference, so sink, rgba, format and width must outlive the
    // returned DecodeRows; callers keep them as locals of the decoding call.
    return DecodeRows{[&](int w, int h, int channels) {
                          width = w;
                          format = formatForChannels(channels);
                          // The scratch row is sized once per image at begin, which fixes the
                          // width every later row uses.
                          rgba.resize(size_t(w) * 4);
                          return sink.begin(w, h);
                      },
                      [&](int y, const uint8_t* pixels) {
                          // RGBA8 rows go straight to the sink, skipping the scratch copy.
                          if (format == PixelFormat::Rgba8) return sink.row(y, pixels);
                          rowToRgba8(pixels, format, width, rgba.data());
                          return sink.row(y, rgba.data());
                      }};
}

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileClose>;

// The comparison ignores case, so ".TGA" also counts.
bool isTgaHint(const std::string& typeHint) {
    std::string ext = typeHint;
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".tga";
}

// The first bytes of a file the decoders may take: a PNG, JPEG, GIF or BMP
// signature, or any start for a file named .tga (that format has none).
bool startsLikeAnImage(const uint8_t* head, size_t size, const std::string& typeHint) {
    // TGA has no signature, so the hint alone admits it; every other type must show its signature
    // in the first bytes read. "GIF8" covers both GIF87a and GIF89a.
    if (isTgaHint(typeHint)) return true;
    return PngDecode::hasSignature(head, size) || JpegDecode::hasSignature(head, size) ||
           (size >= 4 && std::memcmp(head, "GIF8", 4) == 0) || BmpDecode::hasSignature(head, size);
}

bool readWhole(FILE* file, std::vector<uint8_t>& bytes) {
    bytes.clear();
    struct stat st {};
    // The fstat size only reserves capacity. The loop still reads to end of file, so the result is
    // whatever the file holds while it is read.
    if (::fstat(fileno(file), &st) == 0 && st.st_size > 0) bytes.reserve(size_t(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file);
        bytes.insert(bytes.end(), buffer, buffer + n);
        // A short read ends the loop, and ferror tells a read error from end of file.
        if (n < sizeof buffer) return !std::ferror(file);
    }
}

// An image file open for reading, or no file and the cause.
struct OpenedFile {
    File file;
    DecodeFailure failure = DecodeFailure::None;
};

// Opens an image file for reading, refusing one that is longer than any
// allowed image can need or does not start like an image before its body
// is read.
OpenedFile openImageFile(const std::string& path, const std::string& typeHint) {
    OpenedFile opened;
    File file(std::fopen(path.c_str(), "rb"));
    struct stat st {};
    // S_ISREG refuses directories, pipes and devices as Unreadable, before any byte is read.
    if (!file || ::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        opened.failure = DecodeFailure::Unreadable;
        return opened;
    }
    // The limit is checked against the size on disk, before any pixel data is read.
    if (st.st_size > ImageLimits::maxFileBytes) {
        opened.failure = DecodeFailure::TooLarge;
        return opened;
    }
    uint8_t head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (!startsLikeAnImage(head, got, typeHint)) {
        // An empty read caused by an I/O error is Unreadable; an empty file or an unknown start is
        // NotAnImage.
        opened.failure = got == 0 && std::ferror(file.get()) ? DecodeFailure::Unreadable : DecodeFailure::NotAnImage;
        return opened;
    }
    // Rewinds so the decoder sees the signature bytes again.
    std::rewind(file.get());
    opened.file = std::move(file);
    return opened;
}

// readImageFileBytes with the cause of a refusal.
DecodeFailure readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const size_t dot = path.rfind('.');
    // A dot at index 0, as in ".png", leaves no name before the extension, so the path has no
    // type.
    if (dot == std::string::npos || dot == 0) return DecodeFailure::NotAnImage;
    DecodeFailure failure = DecodeFailure::Unreadable;
    try {
        const OpenedFile opened = openImageFile(path, path.substr(dot));
        failure = opened.failure;
        if (opened.file && readWhole(opened.file.get(), bytes)) return DecodeFailure::None;
    } catch (const std::bad_alloc&) {
        failure = DecodeFailure::OutOfMemory;
    }
    // Swapping with an empty vector releases the capacity as well as the contents, so a refused
    // large file keeps no memory.
    std::vector<uint8_t>().swap(bytes);
    // None here means the file opened but reading it failed, which is reported as Unreadable.
    return failure == DecodeFailure::None ? DecodeFailure::Unreadable : failure;
}

}  // namespace

std::string decodeFailureText(DecodeFailure failure) {
    switch (failure) {
        case DecodeFailure::None: return {};
        case DecodeFailure::OutOfMemory: return PixelMemory::outOfMemoryText(PixelMemory::Stage::Reading);
        case DecodeFailure::RleBmp:
            return tr("That BMP is RLE-compressed, which is not supported. Save it uncompressed.");
        default: return tr("Could not read the image.");
    }
}

bool decodeFailureHasOwnWords(DecodeFailure failure) {
    return failure == DecodeFailure::OutOfMemory || failure == DecodeFailure::RleBmp;
}

// Every enumerator has its own case, so the closing return serves only values outside the enum.
const char* decodeFailureLogText(DecodeFailure failure) {
    switch (failure) {
        case DecodeFailure::None: return "decoded";
        case DecodeFailure::Unreadable: return "the file could not be read";
        case DecodeFailure::NotAnImage: return "not an image type Quorvel reads";
        case DecodeFailure::Damaged: return "the data is damaged or truncated";
        case DecodeFailure::TooLarge: return "the image exceeds Quorvel's 64-megapixel or 16384-pixel-side limit";
        case DecodeFailure::OutOfMemory: return "not enough memory";
        case DecodeFailure::RleBmp: return "an RLE-compressed BMP, which is not supported";
        case DecodeFailure::Stopped: return "stopped by its reader";
    }
    return "unknown";
}

DecodedImage decodeImageBytes(const uint8_t* bytes, size_t size, const std::string& typeHint) {
    // The signature is checked here too, because callers may pass bytes that openImageFile never
    // saw.
    if (!bytes || size == 0 || !isKnownType(typeHint) || !startsLikeAnImage(bytes, size, typeHint))
        return failed(DecodeFailure::NotAnImage);
    DecodedImage result;
    DecodeFailure failure = DecodeFailure::Damaged;
    // The content picks the decoder, as before: a PNG named .jpg still reads.
    try {
        if (PngDecode::hasSignature(bytes, size)) {
            WholeImage whole;
            failure = PngDecode::decodeBytes(bytes, size, whole.sink());
            // Stopped is remapped so that the user reads the out-of-memory text instead of the
            // generic one.
            if (failure == DecodeFailure::Stopped) failure = DecodeFailure::OutOfMemory;
            if (failure == DecodeFailure::None) result.image = std::move(whole.image);
        } else if (JpegDecode::hasSignature(bytes, size)) {
            failure = JpegDecode::decode(bytes, size, result.image);
        } else {
            // BMP is recognised by its signature, and a colour-mapped TGA goes to its own reader.
            // Everything else left, meaning other TGA and GIF, goes to stb_image.
            const DecodedPixels decoded = BmpDecode::hasSignature(bytes, size)     ? BmpDecode::decode(bytes, size)
                                          : TgaDecode::isColourMapped(bytes, size) ? TgaDecode::decode(bytes, size)
                                                                                   : StbDecode::decode(bytes, size);
            failure = decoded.failure;
            // Pixels are adopted even when a failure is set, so the owner frees them when the
            // result is dropped.
            if (decoded.pixels)
                result.image.reset(
                    Image{decoded.pixels, decoded.width, decoded.height, 1, formatForChannels(decoded.channels)});
        }
    } catch (const std::bad_alloc&) {
        // Drops any partly built image before reporting OutOfMemory.
        result.image.reset();
        failure = DecodeFailure::OutOfMemory;
    }
    if (failure != DecodeFailure::None) return failed(failure);
    // The header was bounded before decoding; the pixels are checked too so
    // callers can rely on the limits.
    if (!isValidImage(result.image.image)) return failed(DecodeFailure::Damaged);
    return result;
}

bool readImageFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    return readFileBytes(path, bytes) == DecodeFailure::None;
}

DecodedImage decodeImageFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (const DecodeFailure failure = readFileBytes(path, bytes); failure != DecodeFailure::None) return failed(failure);
    // readFileBytes has already refused a path without a usable dot, so rfind finds one here.
    return decodeImageBytes(bytes.data(), bytes.size(), path.substr(path.rfind('.')));
}

size_t decodeWorkingBytes(const std::string& path) {
    // Only the header is read: the estimate comes from the size fstat reports and the dimensions
    // stored in the first bytes.
    const File file(std::fopen(path.c_str(), "rb"));
    struct stat st {};
    if (!file || ::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    uint8_t head[BmpDecode::sizeHeaderBytes] = {};
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (PngDecode::hasSignature(head, got)) return PngDecode::workingBytes(head, got);
    // A JPEG's estimate is its file size, the compressed bytes held while its rows are decoded.
    if (JpegDecode::hasSignature(head, got)) return size_t(st.st_size);
    // Decoded whole first: the file's bytes and its pixels in the file's
    // own layout, at most 4 bytes a pixel.
    int width = 0, height = 0;
    const size_t dot = path.rfind('.');
    const bool namedTga = dot != std::string::npos && isTgaHint(path.substr(dot));
    const bool sized = BmpDecode::hasSignature(head, got) ? BmpDecode::readSize(head, got, width, height)
                                                          : namedTga && TgaDecode::readSize(head, got, width, height);
    if (!sized || !ImageLimits::fits(width, height)) return 0;
    // A 1000 x 1000 BMP of 3,000,054 bytes gives 3,000,054 + 4,000,000 = 7,000,054.
    return size_t(st.st_size) + size_t(width) * size_t(height) * 4;
}

bool decodesRowByRow(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    uint8_t head[8] = {};
    const size_t got = file ? std::fread(head, 1, sizeof head, file.get()) : 0;
    // A file that cannot be opened leaves got at 0, so neither signature matches and the answer is
    // false.
    return PngDecode::hasSignature(head, got) || JpegDecode::hasSignature(head, got);
}

DecodeFailure decodeImageFileRows(const std::string& path, const RgbaRowSink& sink) {
    const size_t dot = path.rfind('.');
    // The same dot rule as readFileBytes, with the known-type check added before the file is
    // opened.
    if (dot == std::string::npos || dot == 0 || !isKnownType(path.substr(dot))) return DecodeFailure::NotAnImage;
    std::vector<uint8_t> rgba;
    PixelFormat format = PixelFormat::Unknown;
    int width = 0;
    try {
        OpenedFile opened = openImageFile(path, path.substr(dot));
        if (!opened.file) return opened.failure;
        File file = std::move(opened.file);
        uint8_t head[8] = {};
        // The first bytes are read again to choose the decoder, and the file is rewound so that
        // decoder starts from the signature.
        const size_t got = std::fread(head, 1, sizeof head, file.get());
        std::rewind(file.get());
        if (PngDecode::hasSignature(head, got)) {
            // Straight from the file: the compressed bytes are never held whole.
            return PngDecode::decodeFile(file.get(), rgbaRows(sink, rgba, format, width), true);
        }
        if (JpegDecode::hasSignature(head, got)) {
            // The compressed bytes are held (a fraction of the pixels), the pixels only a row at a time.
            std::vector<uint8_t> bytes;
            if (!readWhole(file.get(), bytes)) return DecodeFailure::Unreadable;
            // The file is closed before decoding, because its bytes are now in memory.
            file.reset();
            return JpegDecode::decodeRows(bytes.data(), bytes.size(), rgbaRows(sink, rgba, format, width));
        }
        // decodeImageFile reopens and rereads the path itself, so this handle is closed first.
        file.reset();
        DecodedImage decoded = decodeImageFile(path);
        if (decoded.image.empty()) return decoded.failure;
        const Image& image = decoded.image.image;
        const DecodeRows rows = rgbaRows(sink, rgba, format, width);
        // For the four formats a decode produces, bytesPerPixel equals the channel count, which
        // rgbaRows maps back through formatForChannels.
        const int channels = ImageOps::bytesPerPixel(image.format);
        // A refusal from the sink at begin or at any row is reported as Stopped.
        if (!rows.begin(image.width, image.height, channels)) return DecodeFailure::Stopped;
        const size_t rowBytes = size_t(image.width) * size_t(channels);
        for (int y = 0; y < image.height; ++y)
            if (!rows.row(y, static_cast<const uint8_t*>(image.data) + size_t(y) * rowBytes))
                return DecodeFailure::Stopped;
    } catch (const std::bad_alloc&) {
        return DecodeFailure::OutOfMemory;
    }
    // Reached only after the whole-image path has handed over every row.
    return DecodeFailure::None;
}
