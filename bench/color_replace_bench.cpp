// Colour replacement over a 4096 x 4096 image with all eight rules, soft and
// hard, on one and on eight row threads.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "bench_images.h"
#include "core/color_replace.h"
#include "platform/image.h"
#include "platform/process_state.h"

namespace {

constexpr int side = 4096;

void BM_ReplaceColors(benchmark::State& state) {
    const bool hard = state.range(0) != 0;
    ProcessState::Scoped threads(&ProcessState::TestHooks::threadCount, int(state.range(1)));
    // Small tolerances, so most pixels try every rule: the slow case.
    std::array<ColorReplaceRule, colorReplaceMaxRules> rules{};
    for (int i = 0; i < colorReplaceMaxRules; ++i) {
        const float v = float(i) / float(colorReplaceMaxRules);
        rules[size_t(i)] = ColorReplaceRule{Vec3{v, 1.0f - v, 0.5f}, Vec3{0.2f, v, 0.9f}, 0.05f};
    }
    OwnedImage imageOwned = BenchImages::noise(side);
    Image& image = imageOwned.image;
    for (auto _ : state) {
        replaceColors(image, rules.data(), colorReplaceMaxRules, hard);
        benchmark::DoNotOptimize(image.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_ReplaceColors)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
