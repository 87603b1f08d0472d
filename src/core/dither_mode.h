// The dither modes, numbered as settings, presets and recipes store them,
// with the one table of their names: the label the Settings window shows and
// the word the command line takes ("--dither").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class DitherMode : int32_t {
    None = 0,
    FloydSteinberg = 1,
    Bayer2 = 2,
    Bayer4 = 3,
    Bayer8 = 4,
    BlueNoise = 5,
    Atkinson = 6,
    SierraLite = 7,
    Stucki = 8,
    Ps1 = 9,
    ClusteredDot = 10,
    Checker = 11,
    Lines = 12,
    Burkes = 13,
    Jarvis = 14,
    Knoll = 15,
};
constexpr int32_t ditherModeCount = 16;

namespace DitherModes {

// How a mode spreads the palette error: along the scan, or by a threshold
// pattern (whose cells the pattern scale widens).
enum class Family : uint8_t { Off, ErrorDiffusion, Pattern };

struct Row {
    DitherMode value;
    const char* label;  // English; translated where shown
    const char* word;   // the command line's name
    Family family;
};

// Every mode, in number order.
std::span<const Row> all();

// Out of range: "" as the label, null as the word, Family::Off.
const char* label(DitherMode mode);
const char* word(DitherMode mode);
Family family(DitherMode mode);

// The mode a command-line word names (exact, case-sensitive); empty when none.
std::optional<DitherMode> fromWord(std::string_view word);

}  // namespace DitherModes
