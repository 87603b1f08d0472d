// The user's presets and batch rules with the shared-list stores of their two
// files, presets.json and batch_rules.json in the user-data folder. Loads skip
// bad entries and move damaged files aside; saves to those two files go
// through the lock and merge of the list store, so several running copies of
// the program can share them; other paths are plain exports.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "io/json_list_store.h"
#include "palettes/batch_rule.h"
#include "palettes/name_clash.h"
#include "palettes/preset.h"

struct Palette;
struct PaletteLibrary;

// The limits of the two lists: entry cap times the largest entry the program
// writes, and never below the 16 MiB that every earlier version read.
namespace PresetLimits {
// A preset with every setting, all eight colour rules, and its name, id and
// palette strings of 256 bytes each (twice what the name field takes), as
// written in the list, with room to spare.
constexpr uint64_t largestPresetBytes = 8 * 1024;
// A rule with its name, filters and ids of 256 bytes each, the same way.
constexpr uint64_t largestRuleBytes = 2 * 1024;
constexpr ListLimits presets{JsonListStoreTuning::maxEntries,
                             std::max(maxReadFileSize, JsonListStoreTuning::maxEntries * largestPresetBytes)};
constexpr ListLimits rules{JsonListStoreTuning::maxEntries,
                           std::max(maxReadFileSize, JsonListStoreTuning::maxEntries * largestRuleBytes)};
}  // namespace PresetLimits

// What PresetStore::savePreset did.
enum class PresetSaveOutcome {
    Added,      // a new preset; under a unique name when the answer was to keep both
    Replaced,   // the preset of that name took the settings and palette
    BlankName,  // refused: the name is only blanks
    Cancelled,  // the name is in use and the answer was to change nothing
};

struct PresetStore {
    std::vector<Preset> presets;  // file order, new ones appended
    std::vector<BatchRule> rules;
    std::string presetsLoadErrorPath;  // a presets file neither readable nor movable; saves to it are refused
    std::string rulesLoadErrorPath;
    JsonListStore presetsStore = listStoreWithLimits(PresetLimits::presets);
    JsonListStore rulesStore = listStoreWithLimits(PresetLimits::rules);

    // Presets. ---------------------------------------------------------------

    // Replaces the presets with the file's (a missing file leaves them as they
    // are). Returns the message for the user; empty when all went well.
    std::string loadPresets(const std::string& path);
    // Locked and merged to the presets file, plain to any other path.
    bool savePresets(const std::string& path);
    // One preset as a one-element preset file.
    WriteResult exportPreset(int index, const std::string& path) const;
    // Appends the presets of a preset file that are not there already; the
    // number added. `duplicates` (may be null) counts the equivalent ones.
    // Stops where the list would pass its limits (a file of any size is read
    // that far); `leftOut` (may be null) counts the entries not read then.
    // Names lose their control characters. A file that is not JSON adds
    // nothing.
    int importPresetsFile(const std::string& path, int* duplicates, int* leftOut = nullptr);
    // Appends a preset under a fresh id; `palette` may be null.
    void addPreset(const std::string& name, const ProcessingSettings& settings, const Palette* palette,
                   int paletteIndex);
    // Saves under a trimmed name, asking `onClash` when the name is taken.
    PresetSaveOutcome savePreset(const std::string& name, const ProcessingSettings& settings, const Palette* palette,
                   int paletteIndex, const NameClashCallback& onClash);
    // The name, or "name (k)" with the first k from 2 that no preset has, the
    // name cut so that the whole keeps within RecordNames::maxNameBytes.
    std::string uniquePresetName(const std::string& name) const;
    // Once per frame: adopts merged lists that a save left pending.
    void applyPendingMerges();
    // Fills missing palette ids (and empty palette names and file names) from
    // the library; true when a preset changed.
    bool refreshPaletteRefs(const PaletteLibrary& library);

    // Batch rules. -----------------------------------------------------------

    // Appends with a trimmed, unique name ("Rule" when blank) and a fresh id;
    // the new rule's index.
    int addBatchRule(BatchRule rule);
    // Puts a rule back at `index` (clamped), name and id unchanged.
    void insertBatchRule(int index, BatchRule rule);
    // Overwrites the rule at `index` with edited values; it keeps its id, and
    // a blank name keeps the old name.
    void updateBatchRule(int index, BatchRule rule);
    std::string loadBatchRules(const std::string& path);
    bool saveBatchRules(const std::string& path);
    // As uniquePresetName, among the rules.
    std::string uniqueRuleName(const std::string& name) const;
    bool ruleNameUsed(const std::string& name) const;
};
