// The palette format readers on bytes in memory, one per format; the file
// entry readPaletteFile (palette_reader.h) reads the bytes and picks one.
// Each fills `out` (its colour list emptied first) and adds to `info`; the
// caller keeps `out` and `info` only when the result is true, so a reader may
// leave them half-filled on failure.
#pragma once

#include <string>
#include <string_view>

#include "palettes/palette_reader.h"

namespace PaletteFormats {

enum class HexLine { Comment, Color, Skipped };

// One line of a hex list. `alphaFirst` reads eight digits as AARRGGBB (".txt").
HexLine parseHexListLine(const std::string& line, bool alphaFirst, Color& out);

bool readHex(std::string_view bytes, bool alphaFirst, Palette& out, PaletteImportInfo& info);
bool readGimp(std::string_view bytes, Palette& out, PaletteImportInfo& info);
bool readJasc(std::string_view bytes, Palette& out, PaletteImportInfo& info);
bool readRiff(std::string_view bytes, Palette& out, PaletteImportInfo& info);
// RIFF when the bytes start with "RIFF" and hold "PAL " at offset 8, else JASC.
bool readPal(std::string_view bytes, Palette& out, PaletteImportInfo& info);
bool readAct(std::string_view bytes, Palette& out, PaletteImportInfo& info);
bool readAco(std::string_view bytes, Palette& out, PaletteImportInfo& info);
bool readAse(std::string_view bytes, Palette& out, PaletteImportInfo& info);
// Decodes the image by `extension` and takes its distinct opaque colours;
// the palette is named after `fileName` without its extension.
bool readImage(std::string_view bytes, const std::string& extension, const std::string& fileName, Palette& out,
               PaletteImportInfo& info);

}  // namespace PaletteFormats
