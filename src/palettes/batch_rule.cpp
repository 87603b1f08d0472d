#include "palettes/batch_rule.h"

#include <exception>

#include "core/json_read.h"
#include "palettes/preset.h"
#include "palettes/unique_ids.h"
#include "platform/trace_log.h"

using nlohmann::json;

namespace {

void readString(const json& object, const char* key, std::string& field) {
    const auto it = object.find(key);
    if (it != object.end()) field = it->get<std::string>();
}

}  // namespace

std::string uniqueBatchRuleId(const std::vector<BatchRule>& rules, const std::string& id) {
    const auto taken = [&](const std::string& candidate) {
        for (const BatchRule& r : rules) {
            if (r.id == candidate) return true;
        }
        return false;
    };
    if (!taken(id)) return id;
    for (unsigned k = 2;; ++k) {
        std::string candidate = id + "-" + std::to_string(k);
        if (!taken(candidate)) return candidate;
    }
}

json batchRuleToJson(const BatchRule& rule) {
    json out = json::object();
    out["enabled"] = rule.enabled;
    out["exportMode"] = rule.exportMode;
    out["id"] = rule.id;
    out["mapType"] = rule.mapType;
    out["materialNameContains"] = rule.materialNameContains;
    out["maxDimension"] = rule.maxDimension;
    out["minDimension"] = rule.minDimension;
    out["name"] = rule.name;
    out["paletteId"] = rule.paletteId;
    out["recipeId"] = rule.recipeId;
    out["requireAlpha"] = rule.requireAlpha;
    out["textureNameContains"] = rule.textureNameContains;
    return out;
}

json batchRulesToJson(const std::vector<BatchRule>& rules) {
    json out = json::array();
    for (const BatchRule& r : rules) out.push_back(batchRuleToJson(r));
    return out;
}

BatchRule batchRuleFromJson(const json& value) {
    JsonRead::requireObject(value);
    BatchRule rule;
    rule.name = "Rule";
    readString(value, "id", rule.id);
    readString(value, "name", rule.name);
    rule.enabled = JsonRead::boolOr(value, "enabled", true);
    readString(value, "textureNameContains", rule.textureNameContains);
    readString(value, "materialNameContains", rule.materialNameContains);
    rule.mapType = JsonRead::intOr(value, "mapType", -1);
    rule.minDimension = JsonRead::intOr(value, "minDimension", 0);
    rule.maxDimension = JsonRead::intOr(value, "maxDimension", 0);
    rule.requireAlpha = JsonRead::boolOr(value, "requireAlpha", false);
    readString(value, "recipeId", rule.recipeId);
    readString(value, "paletteId", rule.paletteId);
    rule.exportMode = JsonRead::intOr(value, "exportMode", 0);

    if (rule.minDimension < 1) rule.minDimension = 0;
    if (rule.maxDimension < 1) {
        rule.maxDimension = 0;
    } else if (rule.maxDimension < rule.minDimension) {
        rule.maxDimension = rule.minDimension;
    }
    if (rule.exportMode < 0 || rule.exportMode > 2) rule.exportMode = 0;
    return rule;
}

int batchRulesFromJsonArray(const json& array, std::vector<BatchRule>& rules, const std::string& path,
                            std::vector<std::string>* idOfElement) {
    if (idOfElement) idOfElement->clear();
    if (!array.is_array()) return 0;
    UniqueIds ids;
    for (const BatchRule& r : rules) ids.insert(r.id);
    int invalid = 0;
    for (const json& element : array) {
        if (idOfElement) idOfElement->emplace_back();
        if (!element.is_object()) {
            ++invalid;
            continue;
        }
        BatchRule rule;
        try {
            rule = batchRuleFromJson(element);
        } catch (const std::exception& e) {
            ++invalid;
            TraceLog::warning("Skipping invalid batch rule in '%s': %s", path.c_str(), e.what());
            continue;
        }
        rule.id = ids.claim(makeSlug(rule.id.empty() ? rule.name : rule.id));
        if (idOfElement) idOfElement->back() = rule.id;
        rules.push_back(std::move(rule));
    }
    return invalid;
}
