#include "palettes/preset_store.h"

#include <exception>

#include "io/json_parse.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "platform/trace_log.h"

using nlohmann::json;

std::string PresetStore::loadPresets(const std::string& path) {
    presetsLoadErrorPath.clear();
    presetsStore = JsonListStore{};
    json document;
    std::string error;
    switch (readListFile(path, document, error)) {
        case ListFileRead::Missing: presetsStore.path = path; return {};
        case ListFileRead::Unreadable: return noteUnreadableListFile(path, presetsLoadErrorPath);
        case ListFileRead::SyntaxError:
            TraceLog::warning("Failed to load presets '%s': %s", path.c_str(), error.c_str());
            return noteUnreadableListFile(path, presetsLoadErrorPath);
        case ListFileRead::Read: break;
    }
    if (!document.is_array()) return noteUnreadableListFile(path, presetsLoadErrorPath);
    try {
        std::vector<Preset> loaded;
        std::vector<std::string> ids;
        const int invalid = presetsFromJsonArray(document, loaded, path, &ids);
        presets = std::move(loaded);
        presetsStore.path = path;
        presetsStore.current = currentAfterRebuild(document, presetsToJson(presets), ids);
        presetsStore.base = std::move(document);
        if (invalid > 0) return noteSkippedListEntries(path, invalid, presetsLoadErrorPath);
        return {};
    } catch (const std::exception& e) {
        TraceLog::warning("Failed to load presets '%s': %s", path.c_str(), e.what());
        return noteUnreadableListFile(path, presetsLoadErrorPath);
    }
}

bool PresetStore::savePresets(const std::string& path) {
    if (path == presetsLoadErrorPath) return false;
    const json list = presetsToJson(presets);
    const bool saved = path == presetsStore.path ? saveJsonListLocked(presetsStore, list, "", presetsLoadErrorPath)
                                                 : saveTextFile(path, JsonText::write(list));
    if (!saved) TraceLog::warning("Failed to save presets: %s", path.c_str());
    return saved;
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
    int added = 0;
    for (const json& element : document) {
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
        bool duplicate = false;
        for (const Preset& existing : presets) {
            if (presetsEquivalent(preset, existing)) {
                duplicate = true;
                break;
            }
        }
        if (duplicate) {
            if (duplicates) ++*duplicates;
            continue;
        }
        preset.name = uniquePresetName(preset.name);
        preset.id = uniquePresetId(presets, makeSlug(preset.id.empty() ? preset.name : preset.id));
        presets.push_back(std::move(preset));
        ++added;
    }
    return added;
}

std::string PresetStore::uniquePresetName(const std::string& name) const {
    const auto taken = [&](const std::string& candidate) {
        for (const Preset& p : presets) {
            if (p.name == candidate) return true;
        }
        return false;
    };
    if (!taken(name)) return name;
    for (unsigned k = 2;; ++k) {
        std::string candidate = name + " (" + std::to_string(k) + ")";
        if (!taken(candidate)) return candidate;
    }
}

void PresetStore::applyPendingMerges() {
    if (!presetsStore.pending.is_null()) {
        std::vector<Preset> merged;
        std::vector<std::string> ids;
        presetsFromJsonArray(presetsStore.pending, merged, presetsStore.path, &ids);
        presets = std::move(merged);
        presetsStore.current = currentAfterRebuild(presetsStore.pending, presetsToJson(presets), ids);
        presetsStore.pending = nullptr;
    }
    if (!rulesStore.pending.is_null()) {
        std::vector<BatchRule> merged;
        std::vector<std::string> ids;
        batchRulesFromJsonArray(rulesStore.pending, merged, rulesStore.path, &ids);
        rules = std::move(merged);
        rulesStore.current = currentAfterRebuild(rulesStore.pending, batchRulesToJson(rules), ids);
        rulesStore.pending = nullptr;
    }
}
