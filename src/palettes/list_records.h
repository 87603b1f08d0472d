// Reading the records of a shared JSON list (presets, batch rules, user
// palettes): elements that are not objects or fail to read are skipped and
// counted, every record gets an id unique within the list, and its name is
// shown on one line and bounded, as an imported one is.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/json_list_store.h"
#include "palettes/record_names.h"
#include "palettes/unique_ids.h"
#include "platform/trace_log.h"

namespace ListRecords {

// Appends the records read from the objects of `array` to `items`, each under
// the id `baseId(record)` made unique against the ids already there, and
// with its name as RecordNames::oneLineName gives it. The id is made from
// the name as the file holds it, so that an id made for an element without
// one stays what earlier versions made.
// `read(element, record)` fills a new record; it returns false to skip the
// element quietly and throws for a member of the wrong type, which is logged
// as "Skipping invalid <what> in '<path>': <why>". Returns the number of
// elements skipped. When `idOfElement` is given it receives, per element, the
// id of the record made from it ("" when the element was skipped).
template <typename Item, typename Read, typename BaseId>
int appendFromJson(const nlohmann::json& array, std::vector<Item>& items, const char* what, const std::string& path,
                   std::vector<std::string>* idOfElement, Read read, BaseId baseId) {
    if (idOfElement) idOfElement->clear();
    if (!array.is_array()) return 0;
    UniqueIds ids;
    for (const Item& item : items) ids.insert(item.id);
    int skipped = 0;
    for (const nlohmann::json& element : array) {
        if (idOfElement) idOfElement->emplace_back();
        if (!element.is_object()) {
            ++skipped;
            continue;
        }
        Item item;
        try {
            if (!read(element, item)) {
                ++skipped;
                continue;
            }
        } catch (const std::exception& e) {
            ++skipped;
            TraceLog::warning("Skipping invalid %s in '%s': %s", what, path.c_str(), e.what());
            continue;
        }
        item.id = ids.claim(baseId(item));
        item.name = RecordNames::oneLineName(item.name);
        if (idOfElement) idOfElement->back() = item.id;
        items.push_back(std::move(item));
    }
    return skipped;
}

// The rebuild of a list file whose records are exactly those read from it:
// `fromJson` as presetsFromJsonArray, `toJson` as presetsToJson.
template <typename Item>
JsonListRebuild replaceAll(std::vector<Item>& items,
                           int (*fromJson)(const nlohmann::json&, std::vector<Item>&, const std::string&,
                                           std::vector<std::string>*),
                           nlohmann::json (*toJson)(const std::vector<Item>&)) {
    return [&items, fromJson, toJson](const nlohmann::json& list, const std::string& path) {
        JsonListRebuilt rebuilt;
        std::vector<Item> read;
        rebuilt.skipped = fromJson(list, read, path, &rebuilt.idOfElement);
        items = std::move(read);
        rebuilt.records = toJson(items);
        return rebuilt;
    };
}

}  // namespace ListRecords
