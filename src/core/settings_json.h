// The JSON object form of one ProcessingSettings record, as presets, recipes
// and projects embed it under "settings". Works on JSON values only; files
// are someone else's business.
#pragma once

#include <nlohmann/json.hpp>

#include "core/processing_settings.h"

// All 65 keys, always; floats widened to double. Writes the record as it is,
// without sanitising.
nlohmann::json settingsToJson(const ProcessingSettings& settings);

// Missing keys keep their defaults, other keys are ignored, and the result is
// sanitised. Throws the JSON library's type_error (306 when `value` is not an
// object, 302 when a present key holds a value of the wrong type); no partial
// record comes back.
ProcessingSettings settingsFromJson(const nlohmann::json& value);

// [red, green, blue].
nlohmann::json vec3ToJson(const Vec3& color);

// Reads `key` of `object` when it holds an array of at least three elements
// (the first three must be numbers); otherwise `color` is left as it is.
void vec3FromJson(const nlohmann::json& object, const char* key, Vec3& color);

// The extra colour-replace rules in use, as [{"from", "to", "tolerance"}...].
nlohmann::json colorReplaceMoreToJson(const ProcessingSettings& settings);

// Reads "colorReplaceMore" of `object` into the rule slots and their count:
// objects only, at most seven, each started from the default rule.
void colorReplaceMoreFromJson(const nlohmann::json& object, ProcessingSettings& settings);
