/*
 * Holds the one table behind PaletteFileKind, with a row per kind giving its stored word, menu
 * label and extension. Compile-time checks make the table cover every kind in number order, and
 * lookups by kind or by word go through ChoiceTable.
 */
#include "io/palette_file_kind.h"

#include "platform/choice_table.h"

namespace PaletteFileKinds {
namespace {

using enum PaletteFileKind;

constexpr Row rows[] = {
    {None, "none", "None", ".none"},
    {Gpl, "gpl", "GIMP .gpl", ".gpl"},
    {Hex, "hex", "Hex .hex", ".hex"},
    {Pal, "pal", "JASC .pal", ".pal"},
};

static_assert(std::size(rows) == size_t(paletteFileKindCount), "a palette file kind has no row");
static_assert(ChoiceTable::inNumberOrder(rows), "palette file rows out of number order");

}  // namespace

std::span<const Row> all() { return rows; }

bool writesFile(PaletteFileKind kind) { return kind == Gpl || kind == Hex || kind == Pal; }

const Row& row(PaletteFileKind kind) {
    const Row* found = ChoiceTable::find(rows, kind);
    // A number with no row falls back to rows[0], the None row.
    return found ? *found : rows[0];
}

std::optional<PaletteFileKind> fromWord(std::string_view word) { return ChoiceTable::fromWord(rows, word); }

}  // namespace PaletteFileKinds
