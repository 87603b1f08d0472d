// Names that come in from files (imported palettes and presets): a NUL byte
// cut the name where the window showed it, and other control characters
// showed as boxes or moved the text; a name of a megabyte filled the status
// line and was stored whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace RecordNames {

// The longest name an import keeps, in bytes: what the lists' size limits
// count on for a name.
constexpr size_t maxNameBytes = 256;

// The name's first maxNameBytes bytes at most, ending on a whole UTF-8
// character.
std::string withinNameLimit(std::string_view name);

// The name without control characters: bytes 0x00 to 0x1F and 0x7F, and the
// characters U+0080 to U+009F. Everything else stays byte for byte.
std::string withoutControlCharacters(std::string_view name);

}  // namespace RecordNames
