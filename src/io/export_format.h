// The still-image export formats, numbered as the export choices hold them,
// with the one table of their words and texts: the word settings, projects
// and "--format" store, the Texture Format menu's label, the file extension,
// the export command's label and the Save dialog's filter name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class ExportFormat : int32_t {
    Png = 0,
    IndexedPng = 1,
    Tim = 2,
    Aseprite = 3,
};
constexpr int32_t exportFormatCount = 4;

namespace ExportFormats {

struct Row {
    ExportFormat value;
    const char* word;         // stored and typed: "png", "indexed-png", "tim", "aseprite"
    const char* label;        // the Texture Format menu's item (English)
    const char* extension;    // of the file written
    const char* exportLabel;  // the export command (English)
    const char* dialogName;   // the Save dialog's filter (English); its pattern is "*" + extension
    bool indexed;             // stores at most 256 colours
    bool palette;             // a palette file may go beside it
};

// Every format, in number order.
std::span<const Row> all();

// Any number outside the table is written as PNG, so it reads as PNG's row.
const Row& row(ExportFormat format);

// The format a word names (exact, case-sensitive); empty when none.
std::optional<ExportFormat> fromWord(std::string_view word);

}  // namespace ExportFormats
