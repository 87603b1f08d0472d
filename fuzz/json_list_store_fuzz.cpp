// The shared-list JSON on untrusted text: the depth-capped reader, the
// three-way merge and the writer, and the readers of the three list files.
// The input holds up to two documents separated by a NUL byte: the list on
// disk and this copy's list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "io/json_list_store.h"
#include "io/json_parse.h"
#include "io/json_text.h"
#include "palettes/batch_rule.h"
#include "palettes/palette_library.h"
#include "palettes/preset.h"
#include "platform/trace_log.h"

using nlohmann::json;

namespace {

json listOf(const json& document) {
    if (document.is_array()) return document;
    if (document.is_object() && document.contains("palettes") && document["palettes"].is_array()) {
        return document["palettes"];
    }
    return json::array();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        TraceLog::setLevel(TraceLog::Level::None);
        return true;
    }();
    (void)quiet;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    json disk, mine;
    if (!JsonParse::parse(input.substr(0, split), disk)) return 0;
    if (split != std::string_view::npos) JsonParse::parse(input.substr(split + 1), mine);

    const json diskList = listOf(disk);
    const json myList = listOf(mine);
    // This copy last read `diskList`, then changed its records to `myList`.
    json merged = mergeIdArrays(diskList, diskList, myList, diskList);
    merged = mergeIdArrays(myList, diskList, merged, myList);
    json target = myList;
    mergeJson(target, diskList);
    mergeJson(merged, disk);
    if (JsonText::write(merged).empty() || JsonText::write(target).empty()) __builtin_trap();

    std::vector<Preset> presets;
    std::vector<std::string> ids;
    presetsFromJsonArray(diskList, presets, "fuzz", &ids);
    if (ids.size() != diskList.size()) __builtin_trap();
    const json current = currentAfterRebuild(diskList, presetsToJson(presets), ids);
    JsonText::write(mergeIdArrays(diskList, current, presetsToJson(presets), myList));

    std::vector<BatchRule> rules;
    batchRulesFromJsonArray(diskList, rules, "fuzz");
    JsonText::write(batchRulesToJson(rules));

    std::vector<Palette> palettes;
    userPalettesFromJson(diskList, palettes, "fuzz");
    for (const Palette& p : palettes) {
        if (p.colors.empty() || p.colors.size() > size_t(maxPaletteColors)) __builtin_trap();
    }
    JsonText::write(userPalettesToJson(palettes));
    return 0;
}
