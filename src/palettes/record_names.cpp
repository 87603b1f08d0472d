#include "palettes/record_names.h"

#include <cstdint>

namespace RecordNames {

std::string withoutControlCharacters(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const uint8_t byte = uint8_t(name[i]);
        if (byte < 0x20 || byte == 0x7F) continue;
        // U+0080..U+009F are 0xC2 0x80..0x9F in UTF-8.
        if (byte == 0xC2 && i + 1 < name.size() && uint8_t(name[i + 1]) >= 0x80 && uint8_t(name[i + 1]) <= 0x9F) {
            ++i;
            continue;
        }
        out += char(byte);
    }
    return out;
}

std::string withinNameLimit(std::string_view name) {
    if (name.size() <= maxNameBytes) return std::string(name);
    size_t end = maxNameBytes;
    // Back off to the start of the character the limit falls in.
    while (end > 0 && (uint8_t(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end));
}

}  // namespace RecordNames
