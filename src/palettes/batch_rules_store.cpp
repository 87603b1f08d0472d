// The batch-rule half of PresetStore.
#include <algorithm>
#include <exception>

#include "io/json_text.h"
#include "io/safe_file.h"
#include "palettes/preset_store.h"
#include "platform/trace_log.h"

using nlohmann::json;

int PresetStore::addBatchRule(BatchRule rule) {
    rule.name = trimText(rule.name);
    if (rule.name.empty()) rule.name = "Rule";
    rule.name = uniqueRuleName(rule.name);
    rule.id = uniqueBatchRuleId(rules, makeSlug(rule.id.empty() ? rule.name : rule.id));
    rules.push_back(std::move(rule));
    return int(rules.size()) - 1;
}

void PresetStore::insertBatchRule(int index, BatchRule rule) {
    const int at = std::clamp(index, 0, int(rules.size()));
    rules.insert(rules.begin() + at, std::move(rule));
}

void PresetStore::updateBatchRule(int index, BatchRule rule) {
    if (index < 0 || size_t(index) >= rules.size()) return;
    BatchRule& stored = rules[size_t(index)];
    rule.id = stored.id;
    rule.name = trimText(rule.name);
    if (rule.name.empty()) rule.name = stored.name;
    if (rule.name != stored.name) rule.name = uniqueRuleName(rule.name);
    stored = std::move(rule);
}

bool PresetStore::ruleNameUsed(const std::string& name) const {
    for (const BatchRule& r : rules) {
        if (r.name == name) return true;
    }
    return false;
}

std::string PresetStore::uniqueRuleName(const std::string& name) const {
    if (!ruleNameUsed(name)) return name;
    for (unsigned k = 2;; ++k) {
        std::string candidate = name + " (" + std::to_string(k) + ")";
        if (!ruleNameUsed(candidate)) return candidate;
    }
}

std::string PresetStore::loadBatchRules(const std::string& path) {
    rulesLoadErrorPath.clear();
    rulesStore = JsonListStore{};
    json document;
    std::string error;
    switch (readListFile(path, document, error)) {
        case ListFileRead::Missing: rulesStore.path = path; return {};
        case ListFileRead::Unreadable: return noteUnreadableListFile(path, rulesLoadErrorPath);
        case ListFileRead::SyntaxError:
            TraceLog::warning("Failed to load batch rules '%s': %s", path.c_str(), error.c_str());
            return noteUnreadableListFile(path, rulesLoadErrorPath);
        case ListFileRead::Read: break;
    }
    if (!document.is_array()) return noteUnreadableListFile(path, rulesLoadErrorPath);
    try {
        std::vector<BatchRule> loaded;
        std::vector<std::string> ids;
        const int invalid = batchRulesFromJsonArray(document, loaded, path, &ids);
        rules = std::move(loaded);
        rulesStore.path = path;
        rulesStore.current = currentAfterRebuild(document, batchRulesToJson(rules), ids);
        rulesStore.base = std::move(document);
        if (invalid > 0) return noteSkippedListEntries(path, invalid, rulesLoadErrorPath);
        return {};
    } catch (const std::exception& e) {
        TraceLog::warning("Failed to load batch rules '%s': %s", path.c_str(), e.what());
        return noteUnreadableListFile(path, rulesLoadErrorPath);
    }
}

bool PresetStore::saveBatchRules(const std::string& path) {
    if (path == rulesLoadErrorPath) return false;
    const json list = batchRulesToJson(rules);
    const bool saved = path == rulesStore.path ? saveJsonListLocked(rulesStore, list, "", rulesLoadErrorPath)
                                               : saveTextFile(path, JsonText::write(list));
    if (!saved) TraceLog::warning("Failed to save batch rules: %s", path.c_str());
    return saved;
}
