// Writing one processed texture: which image of a texture is exported, the
// whole-number export scale, the format a chosen file name asks for, and the
// texture file with its palette file and engine import file. The window's
// exports and the batch command write through the same functions. Pure and
// stateless; writing runs on export worker threads as well as on the
// user-interface thread.
#pragma once

#include <atomic>
#include <string>

#include "core/image_records.h"
#include "doc/texture_entry.h"
#include "io/engine_import.h"
#include "io/export_format.h"
#include "io/export_options.h"
#include "io/palette_file_kind.h"
#include "io/safe_file.h"
#include "platform/owned_image.h"

// 1, 2, 4 or 8.
bool isValidExportScale(int scale);

namespace TextureExport {

struct TextureWriteOptions {
    PaletteFileKind paletteFileKind = PaletteFileKind::None;
    EngineLayoutId engine = EngineLayoutId::Custom;  // Unity and Godot get an import file
    EngineImport::TextureKind textureKind = EngineImport::TextureKind::Color;  // what the import file declares
    bool flipGreen = false;   // invert green (a normal map for the other Y direction)
};

// ".tim" for TIM, ".aseprite" for Aseprite, ".png" for everything else.
const char* formatExtension(ExportFormat format);

// The image an export takes when Export Size is Output: the processed image
// at one pixel per cell when it is valid, else the processed image at full
// size (which may itself be empty).
const Image& exportImage(const TextureEntry& entry);
// The same choice by Export Size (1 Output, 0 Source: the full-size result),
// as a shared reference a job can hold while the document moves on.
const SharedImage& exportSharedImage(const TextureEntry& entry, ExportSize exportSize);

// A new image owned by the caller: a copy at scale 1, else every pixel as a
// scale x scale block. Empty for an invalid image, a scale other than 1, 2,
// 4 or 8, or a result beyond 16384 a side or 64 Mi pixels.
OwnedImage scaleForExport(const Image& image, int scale);

// Why scaleForExport gave no image: TooLarge for a result beyond those
// limits, a scale it refuses or an invalid image; else OutOfMemory.
WriteResult scaleFailure(const Image& image, int scale);

// Reads the chosen path's extension: none appends the format's extension;
// ".tim" picks TIM; ".aseprite"/".ase" Aseprite; ".png" turns TIM into
// indexed PNG and Aseprite into PNG. Any other extension is refused with
// "Only PNG, TIM and Aseprite export are supported." in `error`.
bool exportFormatFromExtension(std::string& path, ExportFormat& format, std::string* error);

// Encodes an image already at its final size and writes it atomically, then
// its palette file and, for PNG and indexed PNG only, its engine import file.
// The cancel flag is read once, after encoding and before writing; a cancel
// writes nothing, fails as Canceled and leaves `error` empty. An indexed PNG
// of more than 256 colours fails as TooManyColors, a PNG whose encoder ran
// out of memory as OutOfMemory. On a later failure the
// files already written stay. `error` gets the translated reason, which
// names a side file that failed, as the result's `file` does.
WriteResult writeEncodedTexture(const Image& image, const std::string& path, ExportFormat format,
                                const TextureWriteOptions& options, std::string* error,
                                const std::atomic<bool>* cancel = nullptr);

// The message for an engine import file that could not be written (the
// file `result` names): its cause, else "The engine import file NAME could
// not be written."
std::string engineFileFailureText(const WriteResult& result);

// scaleForExport (`scale` 1, 2, 4 or 8), the green inversion, then
// writeEncodedTexture. True when the texture file and every side file it
// needs were written. An image that cannot be scaled fails before writing:
// as TooLarge beyond the limits (or at another scale), else as OutOfMemory.
WriteResult writeTextureFile(const Image& image, const std::string& path, int scale, ExportFormat format,
                             const TextureWriteOptions& options, std::string* error,
                             const std::atomic<bool>* cancel = nullptr);

// The part of a path after its last "/" or "\".
std::string fileNameOf(const std::string& path);

}  // namespace TextureExport
