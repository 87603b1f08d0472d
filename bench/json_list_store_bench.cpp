// The shared-list merge and the list readers on long lists: both should grow
// linearly with the number of entries.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "io/json_list_store.h"
#include "palettes/palette_library.h"
#include "palettes/preset.h"
#include "platform/trace_log.h"

using nlohmann::json;

namespace {

json presetList(int count, int variant) {
    json list = json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(json{{"id", "preset-" + std::to_string(i)}, {"name", "Preset " + std::to_string(i)},
                            {"settings", json{{"pixelSize", (i + variant) % 32 + 1}}}});
    }
    return list;
}

// Half the elements changed here, a tenth changed on disk, a few added there.
void BM_MergeIdArrays(benchmark::State& state) {
    const int n = int(state.range(0));
    const json base = presetList(n, 0);
    json mine = base;
    for (int i = 0; i < n; i += 2) mine[size_t(i)]["name"] = "Mine " + std::to_string(i);
    json disk = base;
    for (int i = 0; i < n; i += 10) disk[size_t(i)]["note"] = "theirs";
    for (int i = 0; i < n / 100; ++i) disk.push_back(json{{"id", "new-" + std::to_string(i)}});
    for (auto _ : state) benchmark::DoNotOptimize(mergeIdArrays(base, base, mine, disk));
    state.SetComplexityN(n);
}
BENCHMARK(BM_MergeIdArrays)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

// Every entry has the same id, the worst case for making ids unique.
void BM_PresetsFromRepeatedIds(benchmark::State& state) {
    TraceLog::setLevel(TraceLog::Level::None);
    const int n = int(state.range(0));
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back(json{{"id", "look"}});
    for (auto _ : state) {
        std::vector<Preset> presets;
        presetsFromJsonArray(list, presets, "bench");
        benchmark::DoNotOptimize(presets.data());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_PresetsFromRepeatedIds)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_UserPalettesFromJson(benchmark::State& state) {
    const int n = int(state.range(0));
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back(json{{"name", "Same"}, {"colors", json::array({"FF0000", "00FF00"})}});
    for (auto _ : state) {
        std::vector<Palette> palettes;
        userPalettesFromJson(list, palettes, "bench");
        benchmark::DoNotOptimize(palettes.data());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_UserPalettesFromJson)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace
