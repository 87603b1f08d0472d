#include "palettes/preset_store.h"

#include <exception>
#include <unordered_map>

#include "core/unique_names.h"
#include "io/json_parse.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "palettes/list_records.h"
#include "platform/trace_log.h"

using nlohmann::json;

std::string PresetStore::loadPresets(const std::string& path) {
    const auto logFailure = [&](const std::string& why) {
        TraceLog::warning("Failed to load presets '%s': %s", path.c_str(), why.c_str());
    };
    return loadJsonList(presetsStore, path, "", presetsLoadErrorPath,
                        ListRecords::replaceAll(presets, presetsFromJsonArray, presetsToJson), logFailure);
}

bool PresetStore::savePresets(const std::string& path) {
    return saveJsonList(presetsStore, path, presetsToJson(presets), "", presetsLoadErrorPath, "presets");
}

bool PresetStore::exportPreset(int index, const std::string& path) const {
    if (index < 0 || size_t(index) >= presets.size()) return false;
    return saveTextFile(path, JsonText::write(json::array({presetToJson(presets[size_t(index)])})));
}

int PresetStore::importPresetsFile(const std::string& path, int* duplicates) {
    if (duplicates) *duplicates = 0;
    std::string text;
    if (!readTextFile(path, text)) return 0;
    json document;
    std::string error;
    if (!JsonParse::parse(text, document, &error)) {
        TraceLog::warning("Failed to import presets '%s': %s", path.c_str(), error.c_str());
        return 0;
    }
    if (!document.is_array()) return 0;
    // Sets and maps, not rescans of the list per entry: an import of many
    // entries of one name took minutes.
    UniqueNames::NumberedValues names(presets, &Preset::name);
    UniqueNames::NumberedValues ids(presets, &Preset::id);
    std::unordered_multimap<std::string, size_t> byName;
    for (size_t i = 0; i < presets.size(); ++i) byName.emplace(presets[i].name, i);
    int added = 0;
    for (const json& element : document) {
        // A list is never longer: the rest could not be saved anyway.
        if (presets.size() >= JsonListStoreTuning::maxEntries) {
            TraceLog::warning("Stopped importing presets from '%s' at %zu presets", path.c_str(), presets.size());
            break;
        }
        if (!element.is_object()) continue;
        Preset preset;
        try {
            presetFromJson(element, preset);
        } catch (const std::exception& e) {
            TraceLog::warning("Skipping invalid imported preset in '%s': %s", path.c_str(), e.what());
            continue;
        }
        preset.name = trimText(preset.name);
        if (preset.name.empty()) preset.name = "Imported Recipe";
        // Equivalent presets have the same name: only those are compared.
        bool duplicate = false;
        const auto [first, last] = byName.equal_range(preset.name);
        for (auto it = first; it != last && !duplicate; ++it) duplicate = presetsEquivalent(preset, presets[it->second]);
        if (duplicate) {
            if (duplicates) ++*duplicates;
            continue;
        }
        preset.name = names.takeName(preset.name);
        preset.id = ids.takeId(idSlug(preset));
        byName.emplace(preset.name, presets.size());
        presets.push_back(std::move(preset));
        ++added;
    }
    return added;
}

std::string PresetStore::uniquePresetName(const std::string& name) const {
    return UniqueNames::numberedName(presets, &Preset::name, name);
}

void PresetStore::applyPendingMerges() {
    adoptPendingJsonList(presetsStore, ListRecords::replaceAll(presets, presetsFromJsonArray, presetsToJson));
    adoptPendingJsonList(rulesStore, ListRecords::replaceAll(rules, batchRulesFromJsonArray, batchRulesToJson));
}
