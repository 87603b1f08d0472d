#include "palettes/record_names.h"

#include <algorithm>
#include <cstdint>

namespace RecordNames {

namespace {

uint8_t byteAt(std::string_view text, size_t i) { return i < text.size() ? uint8_t(text[i]) : 0; }

// Bytes of the control character at `i`: bytes 0x00 to 0x1F and 0x7F, and
// U+0080..U+009F (0xC2 0x80..0x9F in UTF-8); 0 for any other character.
size_t controlBytesAt(std::string_view text, size_t i) {
    const uint8_t byte = byteAt(text, i);
    if (byte < 0x20 || byte == 0x7F) return 1;
    if (byte == 0xC2 && byteAt(text, i + 1) >= 0x80 && byteAt(text, i + 1) <= 0x9F) return 2;
    return 0;
}

// Bytes of the line break or tab at `i`; 0 for any other character.
size_t breakBytesAt(std::string_view text, size_t i) {
    const uint8_t byte = byteAt(text, i);
    if (byte >= 0x09 && byte <= 0x0D) return 1;
    if (byte == 0xC2 && byteAt(text, i + 1) == 0x85) return 2;
    if (byte == 0xE2 && byteAt(text, i + 1) == 0x80 && (byteAt(text, i + 2) == 0xA8 || byteAt(text, i + 2) == 0xA9))
        return 3;
    return 0;
}

// The bytes of `text`'s first characters that fit in `limit` bytes.
size_t wholeCharactersIn(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t end = limit;
    // Back off to the start of the character the limit falls in.
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace

std::string oneLineName(std::string_view name) {
    std::string out;
    out.reserve(std::min(name.size(), maxNameBytes + 1));
    bool spaceDue = false;  // a break since the last character kept
    for (size_t i = 0; i < name.size() && out.size() <= maxNameBytes;) {
        if (const size_t lineBreak = breakBytesAt(name, i)) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            spaceDue = true;
            i += lineBreak;
        } else if (const size_t control = controlBytesAt(name, i)) {
            i += control;
        } else if (spaceDue && name[i] == ' ') {
            ++i;
        } else {
            if (spaceDue && !out.empty()) out += ' ';
            spaceDue = false;
            out += name[i++];
        }
    }
    std::string kept = withinNameLimit(out);
    // A cut right after a break leaves its space at the end.
    if (kept.size() < out.size())
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept;
}

std::string withinNameLimit(std::string_view name) {
    return std::string(name.substr(0, wholeCharactersIn(name, maxNameBytes)));
}

std::string withSuffix(std::string_view name, std::string_view suffix) {
    const size_t room = suffix.size() < maxNameBytes ? maxNameBytes - suffix.size() : 0;
    std::string joined(name.substr(0, wholeCharactersIn(name, room)));
    // A cut before a space would leave two spaces before the suffix.
    if (joined.size() < name.size())
        while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    joined += suffix;
    return joined;
}

}  // namespace RecordNames
