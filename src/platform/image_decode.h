// The one way the program turns an image file into pixels. Every still-image
// reader (batch inputs, shared document images, the blue-noise table, image
// palettes) goes through here. PNG goes to libspng and JPEG to TurboJPEG,
// picked by the content; BMP and colour-mapped TGA to our own readers
// (bmp_decode.h, tga_decode.h); other TGA and GIF to stb_image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/decode_failure.h"
#include "platform/owned_image.h"

// The decoded pixels in the file's own layout (gray, gray and alpha, RGB or RGBA8, one
// level, always within ImageLimits), or no pixels, the cause and its text.
struct DecodedImage {
    OwnedImage image;
    DecodeFailure failure = DecodeFailure::None;
    std::string message;  // decodeFailureText(failure); empty on success
};

// What the user reads about a failure, translated, naming no file: memory
// and RLE-compressed BMPs have words of their own; every other cause reads
// "Could not read the image.". Empty for None.
std::string decodeFailureText(DecodeFailure failure);

// True for the causes decodeFailureText has words of its own for, which the
// file itself cannot show (memory, an RLE-compressed BMP); the others are
// best described from the file.
bool decodeFailureHasOwnWords(DecodeFailure failure);

// The cause in English, for the log.
const char* decodeFailureLogText(DecodeFailure failure);

// Decodes PNG, JPG/JPEG, BMP, TGA or a GIF's first frame. `typeHint`, the
// extension with its dot (".png", any case), must name one of these; the
// bytes then pick the decoder (a TGA, which has no signature, only when the
// hint is ".tga"). Fails for an unknown type, damaged or truncated data, an
// RLE-compressed BMP, a header beyond ImageLimits or want of memory.
DecodedImage decodeImageBytes(const uint8_t* bytes, size_t size, const std::string& typeHint);

// Reads the whole file and decodes it with the type from the path's last
// dot; a path without a dot, or whose only dot starts it, has no type. A
// file longer than ImageLimits::maxFileBytes, or one that starts like no
// image the decoders take (any start is allowed for .tga), is refused
// before its body is read.
DecodedImage decodeImageFile(const std::string& path);

// The file's bytes as decodeImageFile reads them, for readers that decode
// them later: refused unread (false, `bytes` empty) when the path has no
// image type or the file is longer or starts otherwise than decodeImageFile
// allows, or cannot be read.
bool readImageFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// What decodeImageFileRows holds at once while it decodes this file,
// besides the row it hands over: a PNG's whole-stream buffer (or a few rows
// when it streams), a JPEG's compressed bytes, a BMP's or TGA's bytes and
// its whole image; 0 for anything else, a size beyond ImageLimits or a
// file that cannot be read. From the file's size and first bytes alone.
size_t decodeWorkingBytes(const std::string& path);

// Whether decodeImageFileRows hands this file's rows over as it decodes
// them (a PNG or JPEG), rather than decoding the file whole first.
bool decodesRowByRow(const std::string& path);

// Receives a decoded image as RGBA8 rows (converted as ensureRgba8 does).
struct RgbaRowSink {
    // Once, before any row; false stops decoding (the call then fails).
    std::function<bool(int width, int height)> begin;
    // Rows top to bottom, each once; width x 4 bytes valid during the call.
    // False stops decoding (the call then fails).
    std::function<bool(int y, const uint8_t* rgba)> row;
};

// The file of decodeImageFile, handed over row by row. A non-interlaced
// PNG is decoded straight from the file a row at a time, so neither its
// compressed bytes nor its pixels are ever held whole; a JPEG's compressed
// bytes are held but its pixels come a row at a time, the same bytes as
// decodeImageFile's; other files are decoded whole first. None on success,
// else the cause decodeImageFile would give, or Stopped when the sink
// refused (its owner knows why).
DecodeFailure decodeImageFileRows(const std::string& path, const RgbaRowSink& sink);
