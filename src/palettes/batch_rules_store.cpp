// The batch-rule half of PresetStore.
#include <algorithm>

#include "palettes/list_records.h"
#include "palettes/preset_store.h"
#include "palettes/record_names.h"
#include "platform/trace_log.h"

// Trims the name and falls back to "Rule" when it is blank, then makes it unique among the rules.
// The id is derived from the renamed rule and made unique too. Returns the new rule's index, which
// is always the last.
int PresetStore::addBatchRule(BatchRule rule) {
    rule.name = trimText(rule.name);
    if (rule.name.empty()) rule.name = "Rule";
    rule.name = uniqueRuleName(rule.name);
    rule.id = uniqueBatchRuleId(rules, idSlug(rule));
    rules.push_back(std::move(rule));
    return int(rules.size()) - 1;
}

void PresetStore::insertBatchRule(int index, BatchRule rule) {
    // Out-of-range indexes are clamped, so -1 inserts first and a large index appends. Name and id
    // go in as given, without addBatchRule's uniqueness steps.
    const int at = std::clamp(index, 0, int(rules.size()));
    rules.insert(rules.begin() + at, std::move(rule));
}

void PresetStore::updateBatchRule(int index, BatchRule rule) {
    // An out-of-range index is ignored. The stored id always survives an update.
    if (index < 0 || size_t(index) >= rules.size()) return;
    BatchRule& stored = rules[size_t(index)];
    rule.id = stored.id;
    rule.name = trimText(rule.name);
    if (rule.name.empty()) rule.name = stored.name;
    // Only a changed name is made unique. Saving a rule under its own name therefore never renames
    // it against itself.
    if (rule.name != stored.name) rule.name = uniqueRuleName(rule.name);
    stored = std::move(rule);
}

bool PresetStore::ruleNameUsed(const std::string& name) const {
    return UniqueNames::anyHas(rules, &BatchRule::name, name);
}

std::string PresetStore::uniqueRuleName(const std::string& name) const {
    return RecordNames::uniqueName(rules, &BatchRule::name, name);
}

std::string PresetStore::loadBatchRules(const std::string& path) {
    const auto logFailure = [&](const std::string& why) {
        TraceLog::warning("Failed to load batch rules '%s': %s", path.c_str(), why.c_str());
    };
    // The rebuild replaces the whole rule list with what was read from the file.
    return loadJsonList(rulesStore, path, "", rulesLoadErrorPath,
                        ListRecords::replaceAll(rules, batchRulesFromJsonArray, batchRulesToJson), logFailure);
}

bool PresetStore::saveBatchRules(const std::string& path) {
    return saveJsonList(rulesStore, path, batchRulesToJson(rules), "", rulesLoadErrorPath, "batch rules");
}
