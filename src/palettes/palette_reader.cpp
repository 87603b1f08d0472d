/*
 * Reads palettes: readPaletteFile picks how to load the file from its lower-cased extension, then
 * readPaletteBytes runs readInto under a catch, so an exception becomes a plain false. readInto
 * hands a copy of `out` to one PaletteFormats reader. Only when at least one colour came in does
 * it copy back, clean the name and add the counts. The image reader here decodes to RGBA8 and
 * gathers up to 256 distinct opaque colours in the order it meets them.
 */
#include "palettes/palette_reader.h"

#include <exception>
#include <vector>

#include "io/file_types.h"
#include "io/safe_file.h"
#include "palettes/palette_formats.h"
#include "palettes/record_names.h"
#include "platform/image.h"
#include "platform/image_decode.h"
#include "platform/image_limits.h"

namespace {

// These five extensions decide both the image read path and whether `truncated` is passed back.
bool isImagePaletteExtension(const std::string& extension) {
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp" ||
           extension == ".tga";
}

// Fills a copy of `out`, so that a failed read leaves `out` and `info` as
// they were.
bool readInto(const std::string& extension, std::string_view bytes, const std::string& fileName, Palette& out,
              PaletteImportInfo* info) {
    Palette copy = out;
    // Only the colours are cleared; the name and other fields carry over, so a reader that sets no
    // name keeps the caller's.
    copy.colors.clear();
    PaletteImportInfo counts;
    bool ok = false;
    if (extension == ".hex") {
        ok = PaletteFormats::readHex(bytes, false, copy, counts);
    } else if (extension == ".txt") {
        ok = PaletteFormats::readHex(bytes, true, copy, counts);
    } else if (extension == ".gpl") {
        ok = PaletteFormats::readGimp(bytes, copy, counts);
    } else if (extension == ".pal") {
        ok = PaletteFormats::readPal(bytes, copy, counts);
    } else if (extension == ".act") {
        ok = PaletteFormats::readAct(bytes, copy, counts);
    } else if (extension == ".aco") {
        ok = PaletteFormats::readAco(bytes, copy, counts);
    } else if (extension == ".ase") {
        ok = PaletteFormats::readAse(bytes, copy, counts);
    } else if (isImagePaletteExtension(extension)) {
        ok = PaletteFormats::readImage(bytes, extension, fileName, copy, counts);
    }
    // An unknown extension, a failed reader and a read with no colours all fail alike.
    if (!ok || copy.colors.empty()) return false;
    copy.name = RecordNames::oneLineName(sanitizeUtf8(copy.name));
    out = std::move(copy);
    if (info) {
        // Counts are added to what `info` already holds, so one info can sum several imports;
        // `truncated` is replaced, and only for images.
        info->skipped += counts.skipped;
        info->approximate += counts.approximate;
        info->leftOut += counts.leftOut;
        if (isImagePaletteExtension(extension)) info->truncated = counts.truncated;
    }
    return true;
}

}  // namespace

std::string fileStem(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    // A dot at 0 keeps hidden names whole: ".gpl" stays ".gpl", while "a.b.gpl" gives "a.b".
    if (dot == std::string::npos || dot == 0) return fileName;
    return fileName.substr(0, dot);
}

bool readFileBytes(const std::string& path, std::string& out) { return readTextFile(path, out); }

bool readTextLines(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes;
    if (!readFileBytes(path, bytes)) return false;
    lines = splitTextLines(bytes);
    return true;
}

bool readPaletteBytes(const std::string& extension, std::string_view bytes, const std::string& fileName, Palette& out,
                      PaletteImportInfo* info) {
    try {
        return readInto(extension, bytes, fileName, out, info);
    } catch (const std::exception&) {
        return false;  // out of memory: nothing was read
    }
}

bool readPaletteFile(const std::string& path, Palette& out, PaletteImportInfo* info) {
    const std::string extension = lowerExtension(path);
    std::string bytes;
    if (isImagePaletteExtension(extension)) {
        // Read as every image is: a file longer than the largest allowed
        // image can need, or one that starts like no image, is refused unread.
        std::vector<uint8_t> data;
        if (!readImageFileBytes(path, data)) return false;
        return readPaletteBytes(extension, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                displayName(path), out, info);
    } else {
        const bool known = extension == ".hex" || extension == ".txt" || extension == ".gpl" || extension == ".pal" ||
                           extension == ".act" || extension == ".aco" || extension == ".ase";
        if (!known) return false;
        if (!readFileBytes(path, bytes)) {
            // Only on a failed read: the size check tells a too-large file apart from one that
            // could not be opened.
            if (info) info->tooLarge = fileLargerThan(path, PaletteReadLimits::maxFileBytes);
            return false;
        }
    }
    return readPaletteBytes(extension, bytes, displayName(path), out, info);
}

namespace PaletteFormats {

bool readImage(std::string_view bytes, const std::string& extension, const std::string& fileName, Palette& out,
               PaletteImportInfo& info) {
    DecodedImage decoded =
        decodeImageBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), extension);
    Image& image = decoded.image.image;
    if (!image.data) return false;
    // Multiplied in 64 bits so large dimensions cannot overflow before the limit check.
    const int64_t pixels = int64_t(image.width) * image.height;
    if (pixels < 1 || pixels > ImageLimits::maxPixels) return false;
    if (image.format != PixelFormat::Rgba8) ImageOps::convert(image, PixelFormat::Rgba8);
    // Checked again because the conversion may leave another format or no data.
    if (image.format != PixelFormat::Rgba8 || !image.data) return false;
    // One bit per RGB value: which colours were met already.
    std::vector<uint64_t> seen(size_t(1) << 18);
    const uint8_t* p = static_cast<const uint8_t*>(image.data);
    bool truncated = false;
    for (int64_t i = 0; i < pixels; ++i, p += 4) {
        // Pixels with alpha below 128 are skipped; kept colours are stored fully opaque.
        if (p[3] < 128) continue;
        const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        uint64_t& word = seen[rgb >> 6];
        const uint64_t bit = uint64_t(1) << (rgb & 63);
        if (word & bit) continue;
        // The limit is met only when a 257th distinct colour appears, so an image with exactly 256
        // colours reports no truncation.
        if (out.colors.size() >= PaletteReadLimits::maxImageColors) {
            truncated = true;
            break;
        }
        word |= bit;
        out.colors.push_back(Color{p[0], p[1], p[2], 255});
    }
    decoded.image.reset();
    if (out.colors.empty()) return false;
    info.truncated = truncated;
    out.name = fileStem(fileName);
    return true;
}

}  // namespace PaletteFormats
