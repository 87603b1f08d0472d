#include "io/export_format.h"

#include <cstddef>

namespace ExportFormats {
namespace {

using enum ExportFormat;

constexpr Row rows[] = {
    {Png, "png", "PNG", ".png", "Export PNG...", "PNG Image", false, false},
    {IndexedPng, "indexed-png", "Indexed PNG", ".png", "Export PNG...", "PNG Image", true, true},
    {Tim, "tim", "PlayStation TIM", ".tim", "Export TIM...", "PlayStation TIM", true, true},
    {Aseprite, "aseprite", "Aseprite", ".aseprite", "Export Aseprite...", "Aseprite", false, true},
};

constexpr bool inNumberOrder() {
    for (size_t i = 0; i < std::size(rows); ++i)
        if (int32_t(rows[i].format) != int32_t(i)) return false;
    return true;
}
static_assert(std::size(rows) == size_t(exportFormatCount), "an export format has no row");
static_assert(inNumberOrder(), "export format rows out of number order");

}  // namespace

std::span<const Row> all() { return rows; }

const Row& row(ExportFormat format) {
    const int32_t n = int32_t(format);
    return n >= 0 && n < exportFormatCount ? rows[n] : rows[0];
}

std::optional<ExportFormat> fromWord(std::string_view word) {
    for (const Row& r : rows)
        if (word == r.word) return r.format;
    return std::nullopt;
}

}  // namespace ExportFormats
