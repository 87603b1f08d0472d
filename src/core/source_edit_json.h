// The JSON form of a texture's edit list ("sourceEdits" in projects).
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "core/source_edit.h"

// One object per edit, in list order.
nlohmann::json transformToJson(const std::vector<SourceEdit>& edits);

// All or nothing: `out` is cleared first and receives the edits only when the
// whole array is accepted. Never throws.
bool transformFromJson(const nlohmann::json& value, std::vector<SourceEdit>& out);
