// Names that come in from files (imported palettes and presets, and the
// user's own list files): a NUL byte cut the name where the window showed
// it, other control characters showed as boxes or moved the text, a line
// break made a question as high as the window, and a name of a megabyte
// filled the status line and was stored whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_names.h"

namespace RecordNames {

// The longest name an import keeps, in bytes: what the lists' size limits
// count on for a name.
constexpr size_t maxNameBytes = 256;

// The name's first maxNameBytes bytes at most, ending on a whole UTF-8
// character.
std::string withinNameLimit(std::string_view name);

// `name` followed by `suffix` ("Dusk copy", "Dusk (2)"), the name cut as
// withinNameLimit cuts it (and spaces at the cut dropped) so that the whole
// keeps within maxNameBytes. A longer one would read back cut to the name
// it was made from.
std::string withSuffix(std::string_view name, std::string_view suffix);

// UniqueNames::numberedName with the number joined by withSuffix: a
// numbered name stays within the limit, and apart from the name it was
// made from when read back.
template <typename Item>
std::string uniqueName(const std::vector<Item>& items, std::string Item::*member, const std::string& name) {
    return UniqueNames::numberedName(items, member, name, [](const std::string& base, const std::string& number) {
        return withSuffix(base, number);
    });
}

// The name of a record read from a list file or imported, as the lists and
// messages show it: each line break or tab, with the spaces around it,
// becomes one space (none at either end), other control characters (bytes
// 0x00 to 0x1F and 0x7F, U+0080 to U+009F) go, and the rest is cut as
// withinNameLimit cuts it.
// Line breaks are LF, CR, VT, FF, U+0085, U+2028 and U+2029. Spaces of the
// name's own elsewhere stay.
std::string oneLineName(std::string_view name);

}  // namespace RecordNames
