// Recipe and preset files imported from untrusted JSON: every preset read
// gets a name and an id of its own, in time linear in the entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>

#include <unistd.h>

#include "palettes/preset_store.h"
#include "platform/trace_log.h"

namespace {

// The import reads a file: one scratch file per process.
const std::string& scratchPath() {
    static const std::string path = "/tmp/recipe_import_fuzz_" + std::to_string(::getpid()) + ".json";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceLog::setLevel(TraceLog::Level::None);
    FILE* file = std::fopen(scratchPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    PresetStore store;
    int duplicates = 0;
    const int added = store.importPresetsFile(scratchPath(), &duplicates);
    if (added < 0 || duplicates < 0 || size_t(added) != store.presets.size()) __builtin_trap();
    // A second import meets every name taken: numbered names all the way.
    if (store.importPresetsFile(scratchPath(), nullptr) < 0) __builtin_trap();
    std::unordered_set<std::string> names, ids;
    for (const Preset& preset : store.presets) {
        if (preset.name.empty() || preset.id.empty()) __builtin_trap();
        if (!names.insert(preset.name).second || !ids.insert(preset.id).second) __builtin_trap();
    }
    return 0;
}
