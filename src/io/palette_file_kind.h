// The palette file an export writes beside an indexed image, numbered as the
// export choices hold them, with the one table of their words and texts: the
// word settings and projects store ("--palette-file" takes all but "none"),
// the Palette File menu's label and the file's extension.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class PaletteFileKind : int32_t {
    None = 0,
    Gpl = 1,  // GIMP palette
    Hex = 2,  // one hex colour a line
    Pal = 3,  // JASC palette
};
constexpr int32_t paletteFileKindCount = 4;

namespace PaletteFileKinds {

struct Row {
    PaletteFileKind value;
    const char* word;       // "none", "gpl", "hex", "pal"
    const char* label;      // the Palette File menu's item (English)
    const char* extension;  // ".none" for None, which writes no file
};

// Every kind, in number order.
std::span<const Row> all();

// A kind that writes a file (Gpl, Hex, Pal); false for None and numbers
// outside the table.
bool writesFile(PaletteFileKind kind);

// Numbers outside the table read as None's row.
const Row& row(PaletteFileKind kind);

// The kind a word names (exact, case-sensitive); empty when none.
std::optional<PaletteFileKind> fromWord(std::string_view word);

}  // namespace PaletteFileKinds
