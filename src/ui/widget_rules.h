// The widget kit's rules that need no window: case-folded search matching,
// search words, slider positions and steps, reset visibility, the label
// column's split and whether an item still fits on a row. The drawing in
// widgets*.cpp calls these.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace WidgetRules {

// Simple case folding for ASCII, Latin-1, Latin Extended-A and Cyrillic;
// every other code point is returned unchanged.
uint32_t foldCase(uint32_t codePoint);

// Reads one code point at `at` and moves past it. A sequence cut short or
// with a bad continuation byte counts as its lead byte alone.
uint32_t nextCodePoint(std::string_view text, size_t& at);

// True when `needle` occurs in `haystack` at some code-point position,
// compared after foldCase. An empty haystack never matches; an empty needle
// matches any other. No allocation.
bool containsCaseFolded(std::string_view haystack, std::string_view needle);

// The search text split at spaces; empty words skipped.
std::vector<std::string_view> searchWords(std::string_view text);

// The part of a label before "##".
std::string_view visibleLabel(std::string_view label);

// True when every word occurs in one of the texts (label up to "##", help,
// the section title); with no words, true.
bool rowMatches(const std::vector<std::string_view>& words, std::string_view label, std::string_view help,
                std::string_view sectionTitle);

// Position of a value on a slider, 0..1: 0 for an empty range; logarithmic
// for a positive minimum when asked.
float sliderFraction(float value, float minimum, float maximum, bool logarithmic);

// A stretch from `from` to `to` along one axis, in pixels.
struct Span {
    float from = 0.0f;
    float to = 0.0f;
};

// The parts of a slider's value marker, a bar over `markerX` by `markerY`:
// the whole bar when it clears the value's text (its ink over `textX` by
// `textY`) by `gap`, else the parts above and below the ink with `gap` kept
// clear, so that the marker never runs through the number. A part shorter
// than a pixel is left out.
std::vector<Span> sliderMarkerParts(Span markerX, Span markerY, Span textX, Span textY, float gap);

// Alt + wheel: one step of 1 % of the range (float) or 1 (integer) by the
// wheel's sign, clamped to the range.
float wheelStep(float value, float minimum, float maximum, float wheel);
int wheelStep(int value, int minimum, int maximum, float wheel);

// The reset button shows while the value differs from the default (by more
// than 0.0001 for a float).
bool resetShown(float value, float defaultValue);
bool resetShown(int value, int defaultValue);

// The label column's split of a row `avail` wide.
struct LabelColumn {
    bool stacked = false;    // the control goes below the label at full width
    float column = 0.0f;     // where the control starts, from the row's start
    float controlWidth = 0.0f;
};
LabelColumn labelColumn(float avail, float labelWidth, float innerSpacingX, float fontSize);

// True when an item `width` wide, `gap` after the row's taken part (which
// ends at `takenRight`), ends no further right than `rowRight`.
bool fitsOnRow(float takenRight, float gap, float width, float rowRight);

}  // namespace WidgetRules
