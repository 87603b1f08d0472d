// Hands out ids that are unique within one list while the list is being
// built, as "id", then "id-2", "id-3", ... Loaders use it so that reading a
// long file stays linear instead of rescanning the list for every entry.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

class UniqueIds {
public:
    // Marks an id as used.
    void insert(const std::string& id) { taken_.insert(id); }
    bool contains(const std::string& id) const { return taken_.count(id) != 0; }

    // `id` when unused, else the first unused id-k for k = 2, 3, ...; the
    // result is marked as used.
    std::string claim(const std::string& id);

private:
    std::unordered_set<std::string> taken_;
    // Per base id, the k to start the next search from: every smaller k was
    // taken already, and ids are never released.
    std::unordered_map<std::string, unsigned> nextSuffix_;
};
