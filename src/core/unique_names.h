// The two numbering rules that keep names and ids unique within a list: a
// display name becomes "Name (2)", "Name (3)", ...; an id becomes "id-2",
// "id-3", ... Each takes the first candidate no item has.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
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

// `name` when no item's `member` has it, else the first free
// `join(name, " (k)")` for k = 2, 3, ...: by default the two one after the
// other, "name (k)".
template <typename Item, typename Join>
std::string numberedName(const std::vector<Item>& items, std::string Item::*member, const std::string& name,
                         Join join) {
    if (!anyHas(items, member, name)) return name;
    for (unsigned k = 2;; ++k) {
        std::string candidate = join(name, " (" + std::to_string(k) + ")");
        if (!anyHas(items, member, candidate)) return candidate;
    }
}

template <typename Item>
std::string numberedName(const std::vector<Item>& items, std::string Item::*member, const std::string& name) {
    return numberedName(items, member, name, [](const std::string& base, const std::string& number) {
        return base + number;
    });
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

// The rules above for many new items in a row (an import): the values taken
// are kept in a set, and each base remembers the number it reached, so each
// call costs about one lookup where the functions above rescan the list for
// every candidate. Results are the same as theirs, given that the list only
// grows by the values returned here.
class NumberedValues {
public:
    template <typename Item>
    NumberedValues(const std::vector<Item>& items, std::string Item::*member) {
        taken_.reserve(items.size());
        for (const Item& item : items) taken_.insert(item.*member);
    }

    // numberedName's result with the same `join`, now taken.
    template <typename Join>
    std::string takeName(const std::string& name, Join join) {
        return take(name, [&](unsigned k) { return join(name, " (" + std::to_string(k) + ")"); });
    }
    std::string takeName(const std::string& name) {
        return takeName(name, [](const std::string& base, const std::string& number) { return base + number; });
    }
    // numberedId's result, now taken.
    std::string takeId(const std::string& id) {
        return take(id, [&](unsigned k) { return id + "-" + std::to_string(k); });
    }

private:
    template <typename Candidate>
    std::string take(const std::string& base, Candidate candidateFor) {
        if (taken_.insert(base).second) return base;
        // Numbers below the one reached are all taken: the set only grows.
        unsigned& k = reached_[base];
        if (k < 2) k = 2;
        for (;; ++k) {
            std::string candidate = candidateFor(k);
            if (taken_.insert(candidate).second) return candidate;
        }
    }

    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, unsigned> reached_;
};

}  // namespace UniqueNames
