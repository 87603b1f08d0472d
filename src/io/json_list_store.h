// One shared JSON list file (presets, batch rules, user palettes) that several
// running copies of the program read and write. A save takes the list's lock
// file, re-reads the file, merges this copy's changes with what the others
// saved since, element by element keyed by "id", and writes the result. When
// the merge brought in other copies' changes, the merged list waits in
// `pending` until the owner adopts it. Nothing watches the file.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

struct JsonListStore {
    std::string path;                                 // UTF-8; empty while not bound to a file
    nlohmann::json base = nlohmann::json::array();    // the list as last read from or written to the file
    nlohmann::json current = nlohmann::json::array(); // this copy's records, serialised at that same moment
    nlohmann::json pending;                           // merged list the owner has not adopted; null when none
};

namespace JsonListStoreTuning {
// Tries at the lock file before giving up, and the wait between two tries.
constexpr int lockTries = 201;
constexpr int lockRetryMs = 10;
}  // namespace JsonListStoreTuning

// Saves `newList` (the owner's records serialised now) to `store.path` under
// the lock file `store.path` + ".lock", merged with the file's current list.
// `key` names the member holding the list in an object document; empty for a
// top-level array. When the file proves unreadable it is moved aside; when it
// cannot be moved, `loadErrorPath` becomes the path and false is returned.
// True when the file now holds the merged list.
bool saveJsonListLocked(JsonListStore& store, const nlohmann::json& newList, const std::string& key,
                        std::string& loadErrorPath);

// The three-way merge of one list: this copy's elements in `newList` order,
// then the elements only the file on `disk` has, in disk order.
nlohmann::json mergeIdArrays(const nlohmann::json& base, const nlohmann::json& current, const nlohmann::json& newList,
                             const nlohmann::json& disk);

// Adds to `target` what `source` has and `target` lacks, recursively; the
// target's values always win. Arrays merge elements matched by their "key"
// member. Stops descending below JsonParse::maxDepth.
void mergeJson(nlohmann::json& target, const nlohmann::json& source);

// The element's "id" when it is an object whose "id" is a non-empty string;
// empty otherwise.
std::string jsonListElementId(const nlohmann::json& element);
