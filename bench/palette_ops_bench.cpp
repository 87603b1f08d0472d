// Palette editing operations at the editor's limit (256 colours) and at the
// library's (4096): reduction is quadratic in the colours at best, so the
// 4096 case shows whether a library palette can be reduced interactively.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "palettes/palette_ops.h"

namespace {

std::vector<Color> seededColors(size_t n) {
    std::vector<Color> out(n);
    uint32_t state = 99;
    for (Color& c : out) {
        state = state * 1664525u + 1013904223u;
        c = Color{uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8), 255};
    }
    return out;
}

void BM_ReducePalette(benchmark::State& state) {
    const std::vector<Color> colors = seededColors(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(reducePalette(colors, int(state.range(1))));
}
BENCHMARK(BM_ReducePalette)->Args({256, 16})->Args({1024, 32})->Args({4096, 64})->Unit(benchmark::kMillisecond);

void BM_RemoveNearDuplicates(benchmark::State& state) {
    const std::vector<Color> colors = seededColors(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(removeNearDuplicates(colors, 0.02f));
}
BENCHMARK(BM_RemoveNearDuplicates)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SortPaletteColors(benchmark::State& state) {
    const std::vector<Color> colors = seededColors(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(sortPaletteColors(colors, PaletteSortMode::Hue));
}
BENCHMARK(BM_SortPaletteColors)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_MakeColorRamp(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(makeColorRamp(Color{255, 0, 0, 255}, 256, 30.0f));
}
BENCHMARK(BM_MakeColorRamp)->Unit(benchmark::kMicrosecond);

}  // namespace
