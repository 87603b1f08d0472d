// Reading palettes from files: hex lists (".hex", ".txt"), GIMP palettes
// (".gpl"), RIFF and JASC palettes (".pal"), colour tables (".act"), swatch
// files (".aco"), swatch exchange files (".ase"), and images (".png", ".jpg",
// ".jpeg", ".bmp", ".tga"), whose distinct opaque colours become the palette.
// The readers never throw and show nothing; what they had to pass over is
// counted in a PaletteImportInfo, from which the import builds its message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/palette.h"
#include "platform/image.h"

struct PaletteImportInfo {
    int skipped = 0;         // lines or entries that were neither colours nor comments
    int approximate = 0;     // colours converted from CMYK or LAB
    bool truncated = false;  // an image had more than 256 colours; the first 256 were kept
    int leftOut = 0;         // colours past the limit of maxPaletteColors, not kept
    bool tooLarge = false;   // the file is larger than the readers take; nothing was read
};

namespace PaletteReadLimits {
constexpr uint64_t maxFileBytes = 16u * 1024u * 1024u;  // every reader but the image reader
constexpr size_t maxImageColors = 256;
}  // namespace PaletteReadLimits

// Reads the file chosen by its extension into `out`. True when at least one
// colour was read; only then do `out` (its colours, and the name for GIMP
// palettes and images) and `info` (may be null) change, but for `tooLarge`
// on a failed read. The name is repaired to valid UTF-8 and loses its
// control characters.
bool readPaletteFile(const std::string& path, Palette& out, PaletteImportInfo* info);

// The same on bytes already in memory. `extension` is lower-case with its dot
// (".gpl"); `fileName` names the palette read from an image.
bool readPaletteBytes(const std::string& extension, std::string_view bytes, const std::string& fileName,
                      Palette& out, PaletteImportInfo* info);

// "#", "0x" and three-digit forms, then six (RRGGBB) or eight (RRGGBBAA)
// hexadecimal digits; whitespace anywhere is ignored. `out` changes only on
// success.
bool parseColorString(const std::string& text, Color& out);

// The whole file; false above 16 MiB or when it cannot be read.
bool readFileBytes(const std::string& path, std::string& out);

// Lines of a text: a leading UTF-8 byte-order mark dropped, split at "\n",
// "\r\n" and a lone "\r", each trimmed of blanks and tabs; the text after the
// last break is a line too.
std::vector<std::string> splitTextLines(std::string_view text);
bool readTextLines(const std::string& path, std::vector<std::string>& lines);

// Each channel clamped to 0..1 (NaN as 0), scaled to 0..255 and rounded half
// up; alpha 255.
Color packUnitRgb(float r, float g, float b);

// CIE LAB (L 0..100, D50 white) to an sRGB colour.
Color labToColor(float L, float a, float b);

// The file name without its last extension ("sunset.gpl" gives "sunset").
std::string fileStem(const std::string& fileName);
