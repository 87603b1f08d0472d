/*
 * Holds the single table behind ExportFormats, checked at compile time, and looks rows up by enum
 * value or stored word through ChoiceTable.
 */
#include "io/export_format.h"

#include "platform/choice_table.h"

namespace ExportFormats {
namespace {

using enum ExportFormat;

constexpr Row rows[] = {
    {Png, "png", "PNG", ".png", "Export PNG...", "PNG Image", false, false},
    {IndexedPng, "indexed-png", "Indexed PNG", ".png", "Export PNG...", "PNG Image", true, true},
    {Tim, "tim", "PlayStation TIM", ".tim", "Export TIM...", "PlayStation TIM", true, true},
    {Aseprite, "aseprite", "Aseprite", ".aseprite", "Export Aseprite...", "Aseprite", false, true},
};

// The build fails if a format is added to the enum without a row, or if the rows leave number
// order.
static_assert(std::size(rows) == size_t(exportFormatCount), "an export format has no row");
static_assert(ChoiceTable::inNumberOrder(rows), "export format rows out of number order");

}  // namespace

std::span<const Row> all() { return rows; }

const Row& row(ExportFormat format) {
    const Row* found = ChoiceTable::find(rows, format);
    return found ? *found : rows[0];
}

std::optional<ExportFormat> fromWord(std::string_view word) { return ChoiceTable::fromWord(rows, word); }

}  // namespace ExportFormats
