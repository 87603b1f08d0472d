// A set of choices is an enum class numbered from 0 with one table beside it,
// a row for each value in number order: the label a window shows, the word
// files and the command line use, and whatever else the set needs. Combos,
// parsers and writers iterate the table; these helpers look a row up by value
// or by word and check at compile time that the rows stand in number order.
// A row's first member is `value`; one with a word calls it `word`.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>

namespace ChoiceTable {

// The row of a set that needs nothing more than a label and a word.
template <typename Enum>
struct Choice {
    Enum value;
    const char* label;            // English; translated where shown
    const char* word = nullptr;   // in files and on the command line; null when the set has none
};

// The value as a position: in its table, or in an array sized by its count.
template <typename Enum>
constexpr size_t index(Enum value) {
    return size_t(std::underlying_type_t<Enum>(value));
}

// Every row's value is its position, so a value finds its row directly.
template <typename Rows>
constexpr bool inNumberOrder(const Rows& rows) {
    size_t i = 0;
    for (const auto& row : rows)
        if (index(row.value) != i++) return false;
    return true;
}

// The row of `value`, or null for a number outside the table (stored files
// and old records may hold any number).
template <typename Rows, typename Enum>
constexpr auto find(const Rows& rows, Enum value) -> decltype(&*std::begin(rows)) {
    using Number = std::underlying_type_t<Enum>;
    const Number n = Number(value);
    if constexpr (std::is_signed_v<Number>)
        if (n < 0) return nullptr;
    return size_t(n) < std::size(rows) ? &*(std::begin(rows) + n) : nullptr;
}

// The value whose word this is (exact, case-sensitive); empty when none.
template <typename Rows>
constexpr auto fromWord(const Rows& rows, std::string_view word)
    -> std::optional<std::remove_cvref_t<decltype(std::begin(rows)->value)>> {
    for (const auto& row : rows)
        if (row.word && word == row.word) return row.value;
    return std::nullopt;
}

}  // namespace ChoiceTable
