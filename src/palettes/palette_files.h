// Palettes written as files: GIMP palette, hex list, JASC PAL, a 772-byte
// colour table (.act) and a PNG swatch; and the palette file written beside
// an exported image with the colours that image file stores.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/palette.h"
#include "io/export_format.h"
#include "io/palette_file_kind.h"
#include "platform/image.h"
#include "platform/owned_image.h"

namespace PaletteFiles {

// Forms of savePaletteAs.
constexpr int SaveHex = 0;
constexpr int SaveGimp = 1;
constexpr int SaveJasc = 2;
constexpr int SaveAct = 3;
constexpr int SaveSwatch = 4;

// The text of a palette file (GIMP, hex or JASC); empty for any other kind.
// Alpha is not written.
std::string writePaletteText(const std::vector<Color>& colors, PaletteFileKind kind, const std::string& name);

// Writes one library palette in a form above. False for an unknown form, a
// palette without colours, over 256 colours for .act, or a failed write.
bool savePaletteAs(const Palette& palette, int type, const std::string& path);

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
// when none is due; false with a translated message in `error` (when given).
bool writePaletteFileForImage(const Image& image, ExportFormat exportFormat, PaletteFileKind kind,
                              const std::string& outputPath, std::string* error = nullptr);

}  // namespace PaletteFiles
