// Settings records read from untrusted JSON text.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/settings_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json value = nlohmann::json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) return 0;
    try {
        ProcessingSettings settings = settingsFromJson(value);
        if (!(settings == settings)) __builtin_trap();  // a read record is always sanitised
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
