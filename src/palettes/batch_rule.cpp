/*
 * Converts batch rules to and from their JSON objects and supplies the rows of the export choice.
 * batchRuleToJson writes every field, storing an empty map test as -1. batchRuleFromJson reads
 * each member over a default, then repairs the dimension bounds and the export number.
 * batchRulesFromJsonArray passes each element through ListRecords::appendFromJson, which counts
 * and logs failures. That function also replaces the id read here with a unique one built by
 * idSlug.
 */
#include "palettes/batch_rule.h"

#include <cstddef>
#include <iterator>

#include "core/json_read.h"
#include "palettes/list_records.h"
#include "palettes/preset.h"
#include "core/unique_names.h"

using nlohmann::json;

namespace {

// A missing key leaves `field` at the caller's default. A member that is present but not a string
// throws from get, and the list reader logs the element and skips it.
void readString(const json& object, const char* key, std::string& field) {
    const auto it = object.find(key);
    if (it != object.end()) field = it->get<std::string>();
}

// The rows must follow the enum's numbers. The static_assert below fails the build if a value is
// added without a row, or if the rows fall out of order.
constexpr ChoiceTable::Choice<BatchRuleExport> exportRows[] = {
    {BatchRuleExport::Keep, "No change"},
    {BatchRuleExport::Include, "Include"},
    {BatchRuleExport::Skip, "Skip"},
};
static_assert(std::size(exportRows) == size_t(BatchRuleExport::Count) && ChoiceTable::inNumberOrder(exportRows),
              "an export choice has no row, or the rows are out of number order");

// "mapType" of a rule that takes any map.
constexpr int32_t anyMapStored = -1;

}  // namespace

namespace BatchRuleExports {
std::span<const ChoiceTable::Choice<BatchRuleExport>> all() { return exportRows; }
}  // namespace BatchRuleExports

// A negative stored number other than -1 is kept as read, for example -5. That number takes every
// slot just as an empty optional does.
bool batchRuleTakesMap(const BatchRule& rule, MapSlot slot) {
    if (!rule.mapType || int32_t(*rule.mapType) < 0) return true;
    return *rule.mapType == slot;
}

std::string uniqueBatchRuleId(const std::vector<BatchRule>& rules, const std::string& id) {
    return UniqueNames::numberedId(rules, &BatchRule::id, id);
}

json batchRuleToJson(const BatchRule& rule) {
    json out = json::object();
    out["enabled"] = rule.enabled;
    out["exportMode"] = int32_t(rule.exportMode);
    out["id"] = rule.id;
    // Writing -1 for "any map" lets batchRuleFromJson turn it back into an empty optional. A
    // number no slot has is written back unchanged.
    out["mapType"] = rule.mapType ? int32_t(*rule.mapType) : anyMapStored;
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
    // Set before reading, so a missing "name" gives "Rule", while an empty string in the file
    // stays empty.
    rule.name = "Rule";
    readString(value, "id", rule.id);
    readString(value, "name", rule.name);
    rule.enabled = JsonRead::boolOr(value, "enabled", true);
    readString(value, "textureNameContains", rule.textureNameContains);
    readString(value, "materialNameContains", rule.materialNameContains);
    // Only exactly -1 means any map. Any other number is cast to a slot, even one outside the
    // enum's range.
    const int32_t map = JsonRead::intOr(value, "mapType", anyMapStored);
    if (map != anyMapStored) rule.mapType = MapSlot(map);
    rule.minDimension = JsonRead::intOr(value, "minDimension", 0);
    rule.maxDimension = JsonRead::intOr(value, "maxDimension", 0);
    rule.requireAlpha = JsonRead::boolOr(value, "requireAlpha", false);
    readString(value, "recipeId", rule.recipeId);
    readString(value, "paletteId", rule.paletteId);
    rule.exportMode = BatchRuleExport(JsonRead::intOr(value, "exportMode", 0));

    // Example: min -3 and max 2 become 0 and 2. Min 10 and max 4 become 10 and 10. Min 5 and max 0
    // stay 5 and 0, because a max of 0 means no upper bound.
    if (rule.minDimension < 1) rule.minDimension = 0;
    if (rule.maxDimension < 1) {
        rule.maxDimension = 0;
    } else if (rule.maxDimension < rule.minDimension) {
        rule.maxDimension = rule.minDimension;
    }
    // An unknown export number, such as 7 or Count, has no row and falls back to Keep.
    if (!ChoiceTable::find(exportRows, rule.exportMode)) rule.exportMode = BatchRuleExport::Keep;
    return rule;
}

int batchRulesFromJsonArray(const json& array, std::vector<BatchRule>& rules, const std::string& path,
                            std::vector<std::string>* idOfElement) {
    // This reader never skips quietly. Every bad element reaches appendFromJson as a thrown type
    // error.
    const auto read = [](const json& element, BatchRule& rule) {
        rule = batchRuleFromJson(element);
        return true;
    };
    return ListRecords::appendFromJson(array, rules, "batch rule", path, idOfElement, read, idSlug<BatchRule>);
}
