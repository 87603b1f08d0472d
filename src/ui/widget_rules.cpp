/*
 * Pure helpers with no ImGui dependency, apart from the unit size taken from UiUnits: text search,
 * slider geometry and stepping, reset visibility and row layout. containsCaseFolded walks both
 * strings with nextCodePoint and compares through foldCase, and rowMatches applies it to each word
 * from searchWords against the label as visibleLabel trims it, the help and the section title.
 * sliderFraction and sliderMarkerParts give positions and the pieces to draw, while labelColumn
 * and fitsOnRow decide layout from pixel widths the caller has already measured. No function keeps
 * state between calls.
 */
#include "ui/widget_rules.h"

#include <algorithm>
#include <cmath>

#include "gpu/ui_units.h"

namespace WidgetRules {

uint32_t foldCase(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // Latin-1 capitals shift by 32 to their small forms, e.g. 0xC9 becomes 0xE9; 0xD7 is left out
    // of the shift.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    // Latin Extended-A pairs: upper case even in these ranges, odd in the next.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1u;
    // In these two ranges the capital is odd, so 0x139 becomes 0x13A and an even code point is
    // kept.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c + 1 : c;
    // The first sixteen capitals map 80 higher, e.g. 0x400 to 0x450, and the next thirty-two map
    // 32 higher, e.g. 0x410 to 0x430.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    return c;
}

// Requires `at` to be less than text.size(). A byte from 0x80 to 0xBF in lead position gets no
// extra bytes, so it is returned as it is and `at` moves by one.
uint32_t nextCodePoint(std::string_view text, size_t& at) {
    const uint8_t lead = static_cast<uint8_t>(text[at]);
    const size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t code = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : extra == 1 ? lead & 0x1Fu : lead;
    // E.g. a three-byte lead at the second-to-last byte has at + 2 == size, so only the lead byte
    // is consumed and the next call starts on the byte after it.
    if (at + extra >= text.size() && extra > 0) {
        ++at;
        return lead;
    }
    for (size_t i = 1; i <= extra; ++i) {
        const uint8_t next = static_cast<uint8_t>(text[at + i]);
        if (next < 0x80 || next > 0xBF) {
            ++at;
            return lead;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    at += extra + 1;
    return code;
}

bool containsCaseFolded(std::string_view haystack, std::string_view needle) {
    if (haystack.empty()) return false;
    if (needle.empty()) return true;
    // Each candidate start is a code-point boundary, because the step reuses nextCodePoint.
    for (size_t start = 0; start < haystack.size(); nextCodePoint(haystack, start)) {
        size_t h = start, n = 0;
        bool match = true;
        while (n < needle.size()) {
            // Both cursors advance one code point per comparison, so a two-byte capital can match
            // a two-byte small letter at the same position.
            if (h >= haystack.size() || foldCase(nextCodePoint(haystack, h)) != foldCase(nextCodePoint(needle, n))) {
                match = false;
                break;
            }
        }
        if (match) return true;
    }
    return false;
}

std::vector<std::string_view> searchWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const size_t end = space == std::string_view::npos ? text.size() : space;
        if (end > at) words.push_back(text.substr(at, end - at));
        // Consecutive spaces produce end == at and are skipped. This also steps past a trailing
        // space, ending the loop.
        at = end + 1;
    }
    return words;
}

std::string_view visibleLabel(std::string_view label) { return label.substr(0, label.find("##")); }

bool rowMatches(const std::vector<std::string_view>& words, std::string_view label, std::string_view help,
                std::string_view sectionTitle) {
    const std::string_view shown = visibleLabel(label);
    const std::string_view title = visibleLabel(sectionTitle);
    for (const std::string_view word : words)
        if (!containsCaseFolded(shown, word) && !containsCaseFolded(help, word) && !containsCaseFolded(title, word))
            return false;
    return true;
}

float sliderFraction(float value, float minimum, float maximum, bool logarithmic) {
    // This covers a reversed or empty range, e.g. minimum 5 and maximum 5.
    if (minimum >= maximum) return 0.0f;
    float t = 0.0f;
    // E.g. minimum 1, maximum 100 and value 10 give log 10 / log 100 = 0.5; a value below the
    // minimum is raised to it first, giving 0.
    if (logarithmic && minimum > 0.0f)
        t = std::log(std::max(value, minimum) / minimum) / std::log(maximum / minimum);
    else
        t = (value - minimum) / (maximum - minimum);
    // This also catches NaN, which fails every comparison.
    if (!(t >= 0.0f)) return 0.0f;
    return std::min(t, 1.0f);
}

std::vector<Span> sliderMarkerParts(Span markerX, Span markerY, Span textX, Span textY, float gap) {
    // This is an overlap test on both axes, with the text's span widened by `gap` on each side.
    const bool crosses = markerX.from < textX.to + gap && textX.from - gap < markerX.to &&
                         markerY.from < textY.to + gap && textY.from - gap < markerY.to;
    if (!crosses) return {markerY};
    std::vector<Span> parts;
    // E.g. a marker from y 2 to 20 and ink from 6 to 14 with gap 1 give the parts 2..5 and 15..20.
    for (const Span part : {Span{markerY.from, textY.from - gap}, Span{textY.to + gap, markerY.to}})
        if (part.to - part.from >= 1.0f) parts.push_back(part);
    return parts;
}

float wheelStep(float value, float minimum, float maximum, float wheel) {
    // A zero wheel counts as a downward step.
    const float step = wheel > 0.0f ? 1.0f : -1.0f;
    // E.g. the range 0..10 with value 5 and an upward wheel gives 5.1.
    return std::clamp(value + step * (maximum - minimum) * 0.01f, minimum, maximum);
}

int wheelStep(int value, int minimum, int maximum, float wheel) {
    const int step = wheel > 0.0f ? 1 : -1;
    // The sum is widened so that INT_MAX + 1 clamps to the maximum instead of overflowing.
    const long long next = static_cast<long long>(value) + step;
    return static_cast<int>(std::clamp<long long>(next, minimum, maximum));
}

bool resetShown(float value, float defaultValue) { return std::fabs(value - defaultValue) > 0.0001f; }
bool resetShown(int value, int defaultValue) { return value != defaultValue; }

LabelColumn labelColumn(float avail, float labelWidth, float innerSpacingX, float fontSize) {
    LabelColumn result;
    // E.g. avail 400 gives a column at 188 and, when not stacked, a control width of 212.
    result.column = std::floor(0.47f * avail);
    const float unit = UiUnits::unitForFontSize(fontSize);
    // The row stacks when the label, the font size and two inner spacings do not fit left of the
    // column, or when the control would get under 80 units.
    result.stacked = result.column < 2.0f * innerSpacingX + fontSize + labelWidth || avail - result.column < 80.0f * unit;
    result.controlWidth = result.stacked ? avail : avail - result.column;
    return result;
}

bool fitsOnRow(float takenRight, float gap, float width, float rowRight) {
    // An item that ends exactly at rowRight still fits.
    return takenRight + gap + width <= rowRight;
}

}  // namespace WidgetRules
