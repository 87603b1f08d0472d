#include "palettes/preset_store.h"

#include <exception>
#include <unordered_map>

#include "core/unique_names.h"
#include "io/json_list_stream.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "palettes/list_records.h"
#include "palettes/record_names.h"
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

WriteResult PresetStore::exportPreset(int index, const std::string& path) const {
    if (index < 0 || size_t(index) >= presets.size()) return writeNotTried;
    return saveTextFile(path, JsonText::write(json::array({presetToJson(presets[size_t(index)])})));
}

int PresetStore::importPresetsFile(const std::string& path, int* duplicates, int* leftOut) {
    if (duplicates) *duplicates = 0;
    if (leftOut) *leftOut = 0;
    // Sets and maps, not rescans of the list per entry: an import of many
    // entries of one name took minutes.
    UniqueNames::NumberedValues names(presets, &Preset::name);
    UniqueNames::NumberedValues ids(presets, &Preset::id);
    std::vector<Preset> imported;
    const auto presetAt = [&](size_t i) -> const Preset& {
        return i < presets.size() ? presets[i] : imported[i - presets.size()];
    };
    std::unordered_multimap<std::string, size_t> byName;
    for (size_t i = 0; i < presets.size(); ++i) byName.emplace(presets[i].name, i);
    // The list stays within what presets.json may hold, so that the save
    // after the import writes what the next start reads; a file larger than
    // that is read entry by entry up to there.
    const ListLimits& limits = presetsStore.limits;
    uint64_t bytes = listFileBytes(presetsToJson(presets), "");
    int found = 0, left = 0;
    const auto take = [&](json&& element) {
        if (!element.is_object()) return true;
        Preset preset;
        try {
            presetFromJson(element, preset);
        } catch (const std::exception& e) {
            TraceLog::warning("Skipping invalid imported preset in '%s': %s", path.c_str(), e.what());
            return true;
        }
        preset.name = trimText(RecordNames::oneLineName(preset.name));
        if (preset.name.empty()) preset.name = "Imported Recipe";
        // The byte limit of the list counts these at a name's length too. The
        // palette's name as a palette file's is read, which finds it: a cut
        // before that would lose what a line break gives back.
        preset.paletteName = RecordNames::oneLineName(preset.paletteName);
        preset.paletteFilename = RecordNames::withinNameLimit(preset.paletteFilename);
        preset.paletteId = RecordNames::withinNameLimit(preset.paletteId);
        // Equivalent presets have the same name: only those are compared.
        bool duplicate = false;
        const auto [first, last] = byName.equal_range(preset.name);
        for (auto it = first; it != last && !duplicate; ++it) duplicate = presetsEquivalent(preset, presetAt(it->second));
        if (duplicate) {
            if (duplicates) ++*duplicates;
            return true;
        }
        preset.name = names.takeName(preset.name, [](const std::string& base, const std::string& number) {
            return RecordNames::withSuffix(base, number);
        });
        preset.id = ids.takeId(idSlug(preset));
        const uint64_t more = listEntryBytes(presetToJson(preset), "");
        if (presets.size() + imported.size() >= limits.maxEntries || bytes + more > limits.maxFileBytes) {
            ++left;
            return false;
        }
        bytes += more;
        byName.emplace(preset.name, presets.size() + imported.size());
        imported.push_back(std::move(preset));
        ++found;
        return true;
    };
    const JsonListStream::Result read = JsonListStream::readEntries(path, "", take);
    if (read.outcome == JsonListStream::Outcome::SyntaxError) {
        TraceLog::warning("Failed to import presets '%s': %s", path.c_str(), read.error.c_str());
        return 0;
    }
    if (read.outcome != JsonListStream::Outcome::Read) return 0;
    left += int(read.skipped);
    if (left > 0)
        TraceLog::warning("Stopped importing presets from '%s' at %zu presets; left out: %d", path.c_str(),
                          presets.size() + imported.size(), left);
    if (leftOut) *leftOut = left;
    for (Preset& preset : imported) presets.push_back(std::move(preset));
    return found;
}

std::string PresetStore::uniquePresetName(const std::string& name) const {
    return RecordNames::uniqueName(presets, &Preset::name, name);
}

void PresetStore::applyPendingMerges() {
    adoptPendingJsonList(presetsStore, ListRecords::replaceAll(presets, presetsFromJsonArray, presetsToJson));
    adoptPendingJsonList(rulesStore, ListRecords::replaceAll(rules, batchRulesFromJsonArray, batchRulesToJson));
}
