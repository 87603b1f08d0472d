// A texture's edit list ("sourceEdits" in projects) read from untrusted
// JSON: all or nothing, and what is accepted is written back unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/source_edit_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json value = nlohmann::json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) return 0;
    std::vector<SourceEdit> edits;
    if (!transformFromJson(value, edits)) {
        if (!edits.empty()) __builtin_trap();
        return 0;
    }
    std::vector<SourceEdit> again;
    if (!transformFromJson(transformToJson(edits), again) || again != edits) __builtin_trap();
    return 0;
}
