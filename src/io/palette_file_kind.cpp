#include "io/palette_file_kind.h"

#include <cstddef>

namespace PaletteFileKinds {
namespace {

using enum PaletteFileKind;

constexpr Row rows[] = {
    {None, "none", "None", ".none"},
    {Gpl, "gpl", "GIMP .gpl", ".gpl"},
    {Hex, "hex", "Hex .hex", ".hex"},
    {Pal, "pal", "JASC .pal", ".pal"},
};

constexpr bool inNumberOrder() {
    for (size_t i = 0; i < std::size(rows); ++i)
        if (int32_t(rows[i].kind) != int32_t(i)) return false;
    return true;
}
static_assert(std::size(rows) == size_t(paletteFileKindCount), "a palette file kind has no row");
static_assert(inNumberOrder(), "palette file rows out of number order");

}  // namespace

std::span<const Row> all() { return rows; }

bool writesFile(PaletteFileKind kind) { return kind == Gpl || kind == Hex || kind == Pal; }

const Row& row(PaletteFileKind kind) {
    const int32_t n = int32_t(kind);
    return n >= 0 && n < paletteFileKindCount ? rows[n] : rows[0];
}

std::optional<PaletteFileKind> fromWord(std::string_view word) {
    for (const Row& r : rows)
        if (word == r.word) return r.kind;
    return std::nullopt;
}

}  // namespace PaletteFileKinds
