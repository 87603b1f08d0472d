// The two numbering rules that keep names and ids unique within a list: a
// display name becomes "Name (2)", "Name (3)", ...; an id becomes "id-2",
// "id-3", ... Each takes the first candidate no item has.
#pragma once

#include <string>
#include <vector>

namespace UniqueNames {

// True when some item's `member` equals `value`.
template <typename Item>
bool anyHas(const std::vector<Item>& items, std::string Item::*member, const std::string& value) {
    for (const Item& item : items) {
        if (item.*member == value) return true;
    }
    return false;
}

// `name` when no item's `member` has it, else the first free "name (k)" for
// k = 2, 3, ...
template <typename Item>
std::string numberedName(const std::vector<Item>& items, std::string Item::*member, const std::string& name) {
    if (!anyHas(items, member, name)) return name;
    for (unsigned k = 2;; ++k) {
        std::string candidate = name + " (" + std::to_string(k) + ")";
        if (!anyHas(items, member, candidate)) return candidate;
    }
}

// `id` when no item's `member` has it, else the first free "id-k" for
// k = 2, 3, ...
template <typename Item>
std::string numberedId(const std::vector<Item>& items, std::string Item::*member, const std::string& id) {
    if (!anyHas(items, member, id)) return id;
    for (unsigned k = 2;; ++k) {
        std::string candidate = id + "-" + std::to_string(k);
        if (!anyHas(items, member, candidate)) return candidate;
    }
}

}  // namespace UniqueNames
