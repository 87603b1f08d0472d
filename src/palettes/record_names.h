// Names that come in from files (imported palettes and presets): a NUL byte
// cut the name where the window showed it, and other control characters
// showed as boxes or moved the text.
#pragma once

#include <string>
#include <string_view>

namespace RecordNames {

// The name without control characters: bytes 0x00 to 0x1F and 0x7F, and the
// characters U+0080 to U+009F. Everything else stays byte for byte.
std::string withoutControlCharacters(std::string_view name);

}  // namespace RecordNames
