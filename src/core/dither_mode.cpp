#include "core/dither_mode.h"

#include <cstddef>

namespace DitherModes {
namespace {

using enum DitherMode;
using enum Family;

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

constexpr bool inNumberOrder() {
    for (size_t i = 0; i < std::size(rows); ++i)
        if (int32_t(rows[i].mode) != int32_t(i)) return false;
    return true;
}
static_assert(std::size(rows) == size_t(ditherModeCount), "a dither mode has no row");
static_assert(inNumberOrder(), "dither rows out of number order");

const Row* rowOf(DitherMode mode) {
    const int32_t n = int32_t(mode);
    return n >= 0 && n < ditherModeCount ? &rows[n] : nullptr;
}

}  // namespace

std::span<const Row> all() { return rows; }

const char* label(DitherMode mode) {
    const Row* row = rowOf(mode);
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

std::optional<DitherMode> fromWord(std::string_view word) {
    for (const Row& row : rows)
        if (word == row.word) return row.mode;
    return std::nullopt;
}

}  // namespace DitherModes
