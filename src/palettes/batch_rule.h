// A batch rule: for the textures of a model that pass its tests, use a given
// preset, palette and export choice. The rules live in batch_rules.json, a
// JSON array of rule objects; matching and applying them is the batch code's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/map_slot.h"
#include "platform/choice_table.h"

// What a rule does to a texture's export flag; stored by number.
enum class BatchRuleExport : int32_t { Keep = 0, Include = 1, Skip = 2, Count };

struct BatchRule {
    std::string id;  // unique slug among the rules
    std::string name;
    bool enabled = true;
    std::string textureNameContains;   // empty matches any texture name
    std::string materialNameContains;  // empty matches any material name
    // Empty: any map; else the material map slot the texture feeds. The file
    // keeps "mapType" -1 for any map, else the slot's number, also a number
    // no slot has, which is kept as read and written back.
    std::optional<MapSlot> mapType;
    int32_t minDimension = 0;          // pixels; 0 no bound
    int32_t maxDimension = 0;          // pixels; 0 no bound
    bool requireAlpha = false;         // only textures with pixels that are not fully opaque
    std::string recipeId;              // preset to apply; empty for none
    std::string paletteId;             // library palette to set; empty leaves the palette alone
    BatchRuleExport exportMode = BatchRuleExport::Keep;
};

// The Export combo's items, in number order (English, translated where shown).
namespace BatchRuleExports {
std::span<const ChoiceTable::Choice<BatchRuleExport>> all();
}

// The rule's map test lets a texture of this slot through: any map, or the
// same slot. A negative number read from a file takes any map too.
bool batchRuleTakesMap(const BatchRule& rule, MapSlot slot);

// `id` when no rule has it, else the first free id-2, id-3, ...
std::string uniqueBatchRuleId(const std::vector<BatchRule>& rules, const std::string& id);

nlohmann::json batchRuleToJson(const BatchRule& rule);
nlohmann::json batchRulesToJson(const std::vector<BatchRule>& rules);

// One rule from its object, with the bounds fixed up; throws the JSON
// library's type error for a member of the wrong type or a value that is not
// an object. The id is left as read.
BatchRule batchRuleFromJson(const nlohmann::json& value);

// Appends the valid rules of a JSON array with normalised, unique ids; logs
// "Skipping invalid batch rule in '%s': %s" for each object that fails to
// read. Returns the number of invalid elements. `idOfElement` as for
// presetsFromJsonArray.
int batchRulesFromJsonArray(const nlohmann::json& array, std::vector<BatchRule>& rules, const std::string& path,
                            std::vector<std::string>* idOfElement = nullptr);
