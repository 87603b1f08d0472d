// Palettes written as files: GIMP palette, hex list, JASC PAL, a 772-byte
// colour table (.act) and a PNG swatch; and the palette file written beside
// an exported image with the colours that image file stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/palette.h"
#include "io/export_format.h"
#include "io/palette_file_kind.h"
#include "io/safe_file.h"
#include "platform/image.h"
#include "platform/owned_image.h"

// The forms a library palette is saved in, numbered in the order the
// palette's Export submenu lists them. Not PaletteFileKind: that is the file
// beside an exported image, which has None and neither .act nor the swatch.
enum class PaletteSaveForm : int32_t {
    Hex = 0,
    Gimp = 1,
    Jasc = 2,
    Act = 3,     // a 772-byte colour table
    Swatch = 4,  // a PNG of colour cells
};
constexpr int32_t paletteSaveFormCount = 5;

namespace PaletteSaveForms {

struct Row {
    PaletteSaveForm value;
    const char* label;      // the Export submenu's item and the Save dialog's filter (English)
    const char* extension;  // of the file written; the Save dialog's pattern is "*" + extension
    size_t maxColors;       // the most colours the form holds; 0 for any number
};

// Every form, in number order.
std::span<const Row> all();

// The row of a form, or null for a number outside the table.
const Row* find(PaletteSaveForm form);

}  // namespace PaletteSaveForms

namespace PaletteFiles {

// The text of a palette file (GIMP, hex or JASC); empty for any other kind.
// Alpha is not written.
std::string writePaletteText(const std::vector<Color>& colors, PaletteFileKind kind, const std::string& name);

// Writes one library palette in a form above. A failure that wrote nothing
// for an unknown form, a palette without colours or a swatch too large, more
// colours than the form holds (256 for .act), or the failed write.
WriteResult savePaletteAs(const Palette& palette, PaletteSaveForm form, const std::string& path);

// 16 columns of 32-pixel cells (8-pixel cells past 256 colours); an image
// without pixels when empty or too large.
OwnedImage makePaletteSwatchImage(const std::vector<Color>& colors);

// The colours the exported file of that format stores (indexed PNG and
// Aseprite: the indexed palette without its transparent entry; TIM: its colour
// table without 0). Nothing when the file has no such palette (over 256
// colours, plain PNG); an empty list when every pixel is transparent.
std::optional<std::vector<Color>> imageColorsForPaletteFile(const Image& image, ExportFormat exportFormat);

// The output path with its extension (a "." after the last "/") replaced by
// the kind's (PaletteFileKinds).
std::string paletteFilePath(const std::string& outputPath, PaletteFileKind kind);

// Writes the palette file beside an exported image. True when written or
// when none is due; else the failure, TooManyColors for an image of over 256
// colours, with a translated message in `error` (when given) that names the
// palette file, as the result's `file` does.
WriteResult writePaletteFileForImage(const Image& image, ExportFormat exportFormat, PaletteFileKind kind,
                              const std::string& outputPath, std::string* error = nullptr);

}  // namespace PaletteFiles
