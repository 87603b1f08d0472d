// Text palette formats: hex lists, GIMP palettes and JASC palettes.
#include <climits>

#include "palettes/palette_formats.h"

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Precondition: c already passed isHexDigit. Letters of either case map to 10..15, so 'b' and 'B'
// both give 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Reads the high digit first: "3F" gives 3*16 + 15 = 63. The caller guarantees both positions
// exist and hold hex digits.
uint8_t hexByte(const std::string& digits, size_t at) {
    return uint8_t(hexValue(digits[at]) * 16 + hexValue(digits[at + 1]));
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool startsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A whole number: optional sign and at least one digit; saturates instead of
// overflowing.
bool readInteger(const std::string& line, size_t& at, long& value) {
    size_t i = at;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
    long v = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        // Past LONG_MAX/10 the remaining digits are still consumed but no longer added. `at` thus
        // ends after the whole number without overflow, and any such huge value clamps to 255
        // later.
        if (v < LONG_MAX / 10) v = v * 10 + (line[i] - '0');
        ++i;
    }
    value = negative ? -v : v;
    at = i;
    return true;
}

// Three whole numbers separated by whitespace at the start of the line,
// clamped to 0..255; anything after them is ignored.
bool readThreeNumbers(const std::string& line, Color& out) {
    long v[3];
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        // Numbers after the first need at least one whitespace before them. In "12,34,56" the
        // second pass finds no space at the comma and the line fails.
        const size_t before = at;
        while (at < line.size() && isSpace(line[at])) ++at;
        if (k > 0 && at == before) return false;
        if (!readInteger(line, at, v[k])) return false;
    }
    // Out-of-range values clamp instead of failing the line: "300 -5 128" gives 255, 0, 128. Alpha
    // is always 255.
    const auto channel = [](long x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); };
    out = Color{channel(v[0]), channel(v[1]), channel(v[2]), 255};
    return true;
}

bool full(const Palette& palette) { return palette.colors.size() >= size_t(maxPaletteColors); }

// A colour joins the palette, or counts as left out once it is full.
void addColor(const Color& color, Palette& out, PaletteImportInfo& info) {
    // Colours past the cap are counted in leftOut rather than stored, so reading continues through
    // the whole text.
    if (full(out)) ++info.leftOut;
    else out.colors.push_back(color);
}

// An "R G B" line adds its colour; any other line counts as skipped, until
// the palette is full.
void addNumbersLine(const std::string& line, Palette& out, int& skipped, PaletteImportInfo& info) {
    Color color;
    if (readThreeNumbers(line, color)) {
        addColor(color, out, info);
    } else if (!full(out)) {
        ++skipped;
    }
}

}  // namespace

bool parseColorString(const std::string& text, Color& out) {
    std::string s;
    s.reserve(text.size());
    // Whitespace anywhere is dropped before parsing, so "# ff 80 00" reads like "#ff8000".
    for (const char c : text) {
        if (!isSpace(c)) s += c;
    }
    if (!s.empty() && s[0] == '#') {
        s.erase(0, 1);
    } else if (s.size() >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.erase(0, 2);
    }
    // Three-digit shorthand doubles each digit: "f80" becomes "ff8800".
    if (s.size() == 3) s = {s[0], s[0], s[1], s[1], s[2], s[2]};
    if (s.size() != 6 && s.size() != 8) return false;
    for (const char c : s) {
        if (!isHexDigit(c)) return false;
    }
    // Eight digits read as RRGGBBAA; six give alpha 255.
    out = Color{hexByte(s, 0), hexByte(s, 2), hexByte(s, 4), s.size() == 8 ? hexByte(s, 6) : uint8_t(255)};
    return true;
}

std::vector<std::string> splitTextLines(std::string_view text) {
    // A leading UTF-8 byte order mark is dropped so the first line can still equal a header such
    // as "GIMP Palette" or "JASC-PAL".
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    std::vector<std::string> lines;
    // Trims spaces and tabs at both ends. A blank line is kept as an empty string, so every line
    // keeps its position; readJasc counts on this to skip its header lines.
    const auto push = [&](std::string_view line) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            lines.emplace_back();
            return;
        }
        const size_t last = line.find_last_not_of(" \t");
        lines.emplace_back(line.substr(first, last - first + 1));
    };
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        push(text.substr(start, i - start));
        // A CR LF pair is one break, and a lone CR or LF is one too: "a\r\n\r\nb" gives "a", "",
        // "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // The last piece is always pushed: empty text gives one empty line, and text ending in a break
    // gives a trailing empty line.
    push(text.substr(start));
    return lines;
}

namespace PaletteFormats {

HexLine parseHexListLine(const std::string& line, bool alphaFirst, Color& out) {
    if (line.empty() || line[0] == ';' || startsWith(line, "//")) return HexLine::Comment;
    // The token runs up to the first space, tab or comma; anything after it is ignored.
    const size_t end = line.find_first_of(" \t,");
    const std::string token = line.substr(0, end);
    std::string digits = token;
    bool prefixed = false;
    if (startsWith(token, "#")) {
        digits = token.substr(1);
        prefixed = true;
    } else if (token.size() > 2 && (startsWith(token, "0x") || startsWith(token, "0X"))) {
        digits = token.substr(2);
        prefixed = true;
    }
    // "255 0 0" is three numbers, not the colour 225500.
    const bool shortTokenWithMore = !prefixed && token.size() == 3 && end != std::string::npos;
    Color color;
    if (!shortTokenWithMore && parseColorString(token, color)) {
        // With alphaFirst, eight digits are AARRGGBB rather than RRGGBBAA, so the channels are
        // read again from the digits without their prefix.
        if (alphaFirst && digits.size() == 8) {
            color = Color{hexByte(digits, 2), hexByte(digits, 4), hexByte(digits, 6), hexByte(digits, 0)};
        }
        out = color;
        return HexLine::Color;
    }
    // A '#' line that is no colour, such as "#Palette", is a comment; any other line is skipped.
    return line[0] == '#' ? HexLine::Comment : HexLine::Skipped;
}

bool readHex(std::string_view bytes, bool alphaFirst, Palette& out, PaletteImportInfo& info) {
    int skipped = 0;
    for (const std::string& line : splitTextLines(bytes)) {
        Color color;
        switch (parseHexListLine(line, alphaFirst, color)) {
            case HexLine::Color: addColor(color, out, info); break;
            // Bad lines count only while the palette has room, as in addNumbersLine.
            case HexLine::Skipped: skipped += full(out) ? 0 : 1; break;
            case HexLine::Comment: break;
        }
    }
    return finishRead(out, info, skipped);
}

bool readGimp(std::string_view bytes, Palette& out, PaletteImportInfo& info) {
    const std::vector<std::string> lines = splitTextLines(bytes);
    size_t i = 0;
    while (i < lines.size() && lines[i].empty()) ++i;
    // Lines were already trimmed, so the header must equal "GIMP Palette" exactly. Otherwise the
    // function returns false before `out` or `info` is touched.
    if (i >= lines.size() || lines[i] != "GIMP Palette") return false;
    int skipped = 0;
    for (++i; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#') continue;
        if (line.size() >= 8 && startsWith(line, "Columns:")) continue;
        if (startsWith(line, "Name:")) {
            const size_t first = line.find_first_not_of(" \t", 5);
            // A later "Name:" line overrides an earlier one; "Name:" followed only by blanks gives
            // an empty name.
            out.name = first == std::string::npos ? std::string() : line.substr(first);  // already right-trimmed
            continue;
        }
        addNumbersLine(line, out, skipped, info);
    }
    return finishRead(out, info, skipped);
}

bool readJasc(std::string_view bytes, Palette& out, PaletteImportInfo& info) {
    const std::vector<std::string> lines = splitTextLines(bytes);
    if (lines.size() < 3 || lines[0] != "JASC-PAL") return false;
    int skipped = 0;
    // Colours start at the fourth line. The two lines after "JASC-PAL" are not checked, and no
    // count line limits how many colours are read.
    for (size_t i = 3; i < lines.size(); ++i) {
        if (!lines[i].empty()) addNumbersLine(lines[i], out, skipped, info);
    }
    return finishRead(out, info, skipped);
}

}  // namespace PaletteFormats
