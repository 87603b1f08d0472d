// Operations on colour lists behind the palette editor and the palette
// library: sorting, removing near-duplicates, lightness ramps and reduction.
// Each returns a new list and leaves its input alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/choice_table.h"
#include "platform/image.h"

enum class PaletteSortMode : int32_t {
    Hue = 0,         // greys first by lightness, then by hue
    Lightness = 1,   // OKLab lightness, then hue
    Saturation = 2,  // HSV saturation, then lightness
};

// The sort menu's items, in number order (English, translated where shown).
namespace PaletteSortModes {
std::span<const ChoiceTable::Choice<PaletteSortMode>> all();
}

// The old indices in their new order (a stable sort); the identity for a
// mode that is not one of the three.
std::vector<int32_t> sortPaletteColors(const std::vector<Color>& colors, PaletteSortMode mode);

// Drops each colour that an earlier kept colour of the same alpha equals or
// lies within `threshold` of in OKLab. The input comes back unchanged when
// fewer than 2 colours would remain.
std::vector<Color> removeNearDuplicates(const std::vector<Color>& colors, float threshold);

// A ramp of `count` (2..256) colours from dark to light through `base`,
// which stands unchanged at its place; chroma fades toward both ends and the
// hue turns by `hueShiftDegrees` over the ramp. Stays inside sRGB.
std::vector<Color> makeColorRamp(Color base, int count, float hueShiftDegrees);

// Merges the closest colours (weighted OKLab) until `targetCount` (at least
// 1) remain; every result is an input colour and the result keeps the
// input's order.
std::vector<Color> reducePalette(const std::vector<Color>& colors, int targetCount);

// One colour per line of a pasted text ("#RRGGBB", "0xRRGGBBAA", ...); blank
// lines are ignored and every other line that does not read adds 1 to
// `skipped`.
std::vector<Color> parseHexColorLines(const std::string& text, int& skipped);
