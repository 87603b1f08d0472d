/*
 * Keeps the single table of dither modes (number, display label, command-line word and family) and
 * answers every lookup, by mode or by word, from it. Compile-time checks tie the table to the
 * enum: there must be one row per mode, in number order.
 */
#include "core/dither_mode.h"

#include "platform/choice_table.h"

namespace DitherModes {
namespace {

using enum DitherMode;
using enum Family;

// A new mode needs a row at its number's position, or the static_asserts below fail. Blue Noise
// and Knoll count as Pattern.
constexpr Row rows[] = {
    {None, "None", "none", Off},
    {FloydSteinberg, "Floyd-Steinberg", "floyd-steinberg", ErrorDiffusion},
    {Bayer2, "Bayer 2x2", "bayer-2", Pattern},
    {Bayer4, "Bayer 4x4", "bayer-4", Pattern},
    {Bayer8, "Bayer 8x8", "bayer-8", Pattern},
    {BlueNoise, "Blue Noise", "blue-noise", Pattern},
    {Atkinson, "Atkinson", "atkinson", ErrorDiffusion},
    {SierraLite, "Sierra Lite", "sierra-lite", ErrorDiffusion},
    {Stucki, "Stucki", "stucki", ErrorDiffusion},
    {Ps1, "PS1", "ps1", Pattern},
    {ClusteredDot, "Clustered dot", "clustered-dot", Pattern},
    {Checker, "Checker", "checker", Pattern},
    {Lines, "Lines", "lines", Pattern},
    {Burkes, "Burkes", "burkes", ErrorDiffusion},
    {Jarvis, "Jarvis-Judice-Ninke", "jarvis", ErrorDiffusion},
    {Knoll, "Knoll", "knoll", Pattern},
};

static_assert(std::size(rows) == size_t(ditherModeCount), "a dither mode has no row");
static_assert(ChoiceTable::inNumberOrder(rows), "dither rows out of number order");

// Null for a number that has no row, which the accessors turn into their fallback values.
const Row* rowOf(DitherMode mode) { return ChoiceTable::find(rows, mode); }

}  // namespace

std::span<const Row> all() { return rows; }

const char* label(DitherMode mode) {
    const Row* row = rowOf(mode);
    // An unknown mode gives an empty label, which callers can always print, but a null word, so
    // they can tell that there is no command-line name.
    return row ? row->label : "";
}

const char* word(DitherMode mode) {
    const Row* row = rowOf(mode);
    return row ? row->word : nullptr;
}

Family family(DitherMode mode) {
    const Row* row = rowOf(mode);
    return row ? row->family : Off;
}

// Matching is done by ChoiceTable against the word column of the rows.
std::optional<DitherMode> fromWord(std::string_view word) { return ChoiceTable::fromWord(rows, word); }

}  // namespace DitherModes
