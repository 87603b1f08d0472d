/*
 * Turns a processed texture into files on disk: scaling, an optional green-channel flip, encoding,
 * an atomic write, then the palette and engine side files. writeTextureFile is the entry point; it
 * validates and scales, then hands off to writeEncodedTexture, which encodes and writes in that
 * order. Each failure comes back as a WriteResult, with an optional translated message set through
 * the `error` pointer. exportFormatFromExtension reconciles a typed file name with the chosen
 * format before writing.
 */
#include "export/texture_files.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/image_resize.h"
#include "io/encode_image.h"
#include "io/engine_import.h"
#include "io/export_options.h"
#include "io/file_types.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "palettes/palette_files.h"
#include "platform/image_limits.h"
#include "platform/text.h"

// The only scales export accepts; the sheet and OBJ bundle writers check against the same set.
bool isValidExportScale(int scale) { return scale == 1 || scale == 2 || scale == 4 || scale == 8; }

namespace TextureExport {

namespace {

void setError(std::string* error, const char* text) {
    if (error) *error = tr(text);
}

bool scalable(const Image& image, int scale) {
    // Checked in 64 bits, so a large texture at scale 8 is refused instead of overflowing.
    return isValidRgba8(image) && isValidExportScale(scale) &&
           ImageLimits::fits(int64_t(image.width) * scale, int64_t(image.height) * scale);
}

}  // namespace

const char* formatExtension(ExportFormat format) { return ExportFormats::row(format).extension; }

const Image& exportImage(const TextureEntry& entry) {
    // The cell image wins whenever it is valid; exportSharedImage prefers it only for a
    // native-size export.
    return isValidRgba8(entry.processed.cells.image) ? entry.processed.cells.image : entry.processed.image.image;
}

const SharedImage& exportSharedImage(const TextureEntry& entry, ExportSize exportSize) {
    if (exportSize == ExportSize::Native && isValidRgba8(entry.processed.cells.image)) return entry.processed.cells;
    return entry.processed.image;
}

OwnedImage scaleForExport(const Image& image, int scale) {
    if (!scalable(image, scale)) return {};
    if (scale == 1) return copyAsRgba8(image);
    return OwnedImage(upscaleInteger(image, scale));
}

WriteResult scaleFailure(const Image& image, int scale) {
    // What may be scaled fails only when its buffer could not be had.
    return {scalable(image, scale) ? WriteFailure::OutOfMemory : WriteFailure::TooLarge};
}

bool exportFormatFromExtension(std::string& path, ExportFormat& format, std::string* error) {
    const std::string extension = lowerExtension(path);
    if (extension.empty()) {
        // No extension: the current format's extension is appended and the format is kept.
        path += formatExtension(format);
        return true;
    }
    if (extension == ".tim") {
        format = ExportFormat::Tim;
        return true;
    }
    if (extension == ".aseprite" || extension == ".ase") {
        format = ExportFormat::Aseprite;
        return true;
    }
    if (extension == ".png") {
        // A ".png" name keeps a PNG format but changes TIM to indexed PNG and Aseprite to plain
        // PNG.
        if (format == ExportFormat::Tim) format = ExportFormat::IndexedPng;
        else if (format == ExportFormat::Aseprite) format = ExportFormat::Png;
        return true;
    }
    setError(error, "Only PNG, TIM and Aseprite export are supported.");
    return false;
}

WriteResult writeEncodedTexture(const Image& image, const std::string& path, ExportFormat format,
                                const TextureWriteOptions& options, std::string* error,
                                const std::atomic<bool>* cancel) {
    std::string message;
    const std::vector<uint8_t> bytes = ExportEncoding::encodeImage(image, format, &message);
    // Checked after encoding, which may be slow, and before any file is touched; the error text is
    // cleared, so a cancel shows no message.
    if (cancel && cancel->load()) {
        if (error) error->clear();
        return {WriteFailure::Canceled};
    }
    if (bytes.empty()) {
        // Once the image is known valid, a PNG fails only for a palette that
        // cannot hold the colours (the caller may write full colour instead)
        // or for memory that ran out.
        IndexedImage palette;
        // The palette is rebuilt only to learn why encoding failed, so the caller can fall back to
        // full colour.
        const bool tooManyColors = format == ExportFormat::IndexedPng && !buildIndexedPalette(image, palette);
        const bool png = format == ExportFormat::Png || format == ExportFormat::IndexedPng;
        // Starts as writeNotTried and stays so for any other encoding failure.
        WriteResult failed = writeNotTried;
        if (tooManyColors) failed = {WriteFailure::TooManyColors};
        else if (png && isValidRgba8(image)) failed = {WriteFailure::OutOfMemory};
        if (error) {
            if (failed.failure == WriteFailure::OutOfMemory) *error = writeFailureOr(failed, {});
            else *error = message.empty() ? tr("The file could not be encoded.") : message;
        }
        return failed;
    }
    if (const WriteResult written = writeFileAtomic(path, bytes); !written) {
        if (error) *error = writeFailureText(written, "The file could not be written. Check the folder.");
        return written;
    }
    // The side files follow the texture; when one fails the texture stays,
    // and the error names the file that is missing.
    message.clear();
    // Side files are written only after the texture itself succeeded; if one fails, the texture
    // file stays on disk.
    if (const WriteResult written =
            PaletteFiles::writePaletteFileForImage(image, format, options.paletteFileKind, path, &message);
        !written) {
        if (error) *error = message.empty() ? tr("The palette file could not be written.") : message;
        return written;
    }
    // A TIM or Aseprite file is never imported as a texture by an engine.
    if (format != ExportFormat::Png && format != ExportFormat::IndexedPng) return {};
    // The engine sidecar comes last; its failure text names the sidecar file through
    // engineFileFailureText.
    const WriteResult written = EngineImport::writeEngineSidecar(path, options.engine, options.textureKind);
    if (!written && error) *error = engineFileFailureText(written);
    return written;
}

std::string engineFileFailureText(const WriteResult& result) {
    return writeFailureOr(result, formatText("The engine import file %s could not be written.",
                                             fileNameOf(result.file).c_str()));
}

WriteResult writeTextureFile(const Image& image, const std::string& path, int scale, ExportFormat format,
                             const TextureWriteOptions& options, std::string* error,
                             const std::atomic<bool>* cancel) {
    if (!isValidRgba8(image)) {
        setError(error, "The texture has no processed image.");
        // An invalid image returns before any scaling or writing.
        return writeNotTried;
    }
    OwnedImage scaled = scaleForExport(image, scale);
    if (scaled.empty()) {
        const WriteResult failed = scaleFailure(image, scale);
        if (error) *error = writeFailureOr(failed, {});
        return failed;
    }
    if (options.flipGreen) {
        // The flip writes into `scaled`, the result of scaleForExport, not into `image`. Byte 1 of
        // each RGBA pixel is green: 200 becomes 55.
        auto* pixels = static_cast<uint8_t*>(scaled.image.data);
        const size_t count = size_t(scaled.image.width) * size_t(scaled.image.height);
        for (size_t i = 0; i < count; ++i) pixels[i * 4 + 1] = uint8_t(255 - pixels[i * 4 + 1]);
    }
    return writeEncodedTexture(scaled.image, path, format, options, error, cancel);
}

std::string fileNameOf(const std::string& path) {
    // Both separators are accepted: "dir\a.png" and "dir/a.png" both give "a.png"; a path with
    // neither is returned whole.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace TextureExport
