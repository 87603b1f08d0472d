// Recipe and preset files imported from untrusted JSON: every preset read
// gets a name and an id of its own, in time linear in the entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "palettes/preset_store.h"
#include "platform/trace_log.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceLog::setLevel(TraceLog::Level::None);
    // The import reads a file.
    static const std::string scratch = FuzzScratch::path("recipe_import_fuzz", ".json");
    if (!FuzzScratch::write(scratch, data, size)) return 0;

    PresetStore store;
    int duplicates = 0;
    const int added = store.importPresetsFile(scratch, &duplicates);
    if (added < 0 || duplicates < 0 || size_t(added) != store.presets.size()) __builtin_trap();
    // A second import meets every name taken: numbered names all the way.
    if (store.importPresetsFile(scratch, nullptr) < 0) __builtin_trap();
    std::unordered_set<std::string> names, ids;
    for (const Preset& preset : store.presets) {
        if (preset.name.empty() || preset.id.empty()) __builtin_trap();
        if (!names.insert(preset.name).second || !ids.insert(preset.id).second) __builtin_trap();
    }
    return 0;
}
