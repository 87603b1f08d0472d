/*
 * escapeControls rewrites control bytes one at a time, and sees C1 controls only in their two-byte
 * UTF-8 form. oneLine scans the message left to right and takes any listed name whole. It gathers
 * other text until a name or a break, then escapes each piece through escapeControls before
 * appending it.
 */
#include "batch/terminal_text.h"

#include <cstdio>

namespace TerminalText {

std::string escapeControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    char code[8];
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
            out += code;
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

namespace {

bool isBreak(char c) { return c == '\n' || c == '\r'; }

// The longest of `names` that starts at `at`; 0 when none does.
size_t nameAt(const std::string& message, size_t at, const std::vector<std::string>& names) {
    size_t longest = 0;
    for (const std::string& name : names)
        if (name.size() > longest && message.compare(at, name.size(), name) == 0) longest = name.size();
    return longest;
}

}  // namespace

std::string oneLine(const std::string& message, const std::vector<std::string>& names) {
    std::string line;
    std::string plain;  // text since the last name or break, escaped when it ends
    const auto flushPlain = [&] {
        line += escapeControls(plain);
        plain.clear();
    };
    for (size_t i = 0; i < message.size();) {
        // Names are tried before break handling, so a break inside a name is escaped rather than
        // turned into a separator.
        if (const size_t name = nameAt(message, i, names); name > 0) {
            flushPlain();
            line += escapeControls(message.substr(i, name));
            i += name;
            continue;
        }
        if (!isBreak(message[i])) {
            plain += message[i++];
            continue;
        }
        while (i < message.size() && isBreak(message[i])) ++i;
        flushPlain();
        // Breaks with nothing before them or nothing after them add no separator.
        if (line.empty() || i == message.size()) continue;
        // A colon or a full stop already ends the part before the break.
        const char last = line.back();
        line += last == ':' || last == '.' || last == '!' || last == '?' ? " " : "; ";
    }
    flushPlain();
    return line;
}

}  // namespace TerminalText
