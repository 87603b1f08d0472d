/*
 * Claims an id by trying the bare id, then id-k from the base's remembered next k upward.
 */
#include "palettes/unique_ids.h"

std::string UniqueIds::claim(const std::string& id) {
    if (taken_.insert(id).second) return id;
    unsigned& k = nextSuffix_.try_emplace(id, 2u).first->second;
    for (;; ++k) {
        std::string candidate = id + "-" + std::to_string(k);
        if (taken_.insert(candidate).second) {
            ++k;
            return candidate;
        }
    }
}
