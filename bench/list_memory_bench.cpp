// Memory of loading the user lists from files of 200,000 small entries (about
// 13 MB, under the 16 MiB file cap): the process's peak resident size is
// reported as "peak_rss_MB" and should stay under 300 MB. Run each benchmark
// on its own (--benchmark_filter) for a peak of that load alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "io/safe_file.h"
#include "palettes/preset_store.h"
#include "platform/trace_log.h"

namespace {

constexpr int entries = 200000;

double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::string listFile(const char* name, std::string (*entry)(int)) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(getpid()) + "-" + name);
    std::string text = "[\n";
    for (int i = 0; i < entries; ++i) text += (i ? ",\n" : "") + entry(i);
    text += "\n]";
    saveTextFile(path.string(), text);
    return path.string();
}

template <typename Load>
void loadLongList(benchmark::State& state, const char* name, std::string (*entry)(int), Load load) {
    TraceLog::setLevel(TraceLog::Level::None);
    const std::string path = listFile(name, entry);
    for (auto _ : state) {
        PresetStore store;
        benchmark::DoNotOptimize(load(store, path));
    }
    state.counters["peak_rss_MB"] = peakRssMegabytes();
    std::remove(path.c_str());
}

void BM_LoadLongPresetsFile(benchmark::State& state) {
    loadLongList(
        state, "presets.json",
        [](int i) {
            return "  {\"id\": \"look-" + std::to_string(i) + "\", \"name\": \"Look " + std::to_string(i) + "\"}";
        },
        [](PresetStore& store, const std::string& path) { return store.loadPresets(path); });
}
BENCHMARK(BM_LoadLongPresetsFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadLongBatchRulesFile(benchmark::State& state) {
    loadLongList(
        state, "batch_rules.json",
        [](int i) {
            return "  {\"id\": \"rule-" + std::to_string(i) + "\", \"name\": \"Rule " + std::to_string(i) + "\"}";
        },
        [](PresetStore& store, const std::string& path) { return store.loadBatchRules(path); });
}
BENCHMARK(BM_LoadLongBatchRulesFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
