// Packing time for atlas-sized inputs: many small sprites and a few hundred
// mixed sizes, where the candidate-width count changes.
#include "io/rect_packer.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Sizes come from the fixed seed 7, so every run packs the same rectangles; each side lies in
// 1..largest, so largest 64 gives widths and heights from 1 to 64.
std::vector<PackSize> randomSizes(int count, int largest) {
    std::mt19937 rng(7);
    std::vector<PackSize> sizes(static_cast<size_t>(count));
    for (PackSize& s : sizes) {
        s.width = 1 + int32_t(rng() % uint32_t(largest));
        s.height = 1 + int32_t(rng() % uint32_t(largest));
    }
    return sizes;
}

void BM_PackRects(benchmark::State& state) {
    const std::vector<PackSize> sizes = randomSizes(int(state.range(0)), int(state.range(1)));
    PackedLayout layout;
    // The same layout is written on each pass, so the fill counter below reads the result of the
    // last packing.
    for (auto _ : state) {
        benchmark::DoNotOptimize(RectPacker::packRects(sizes, 16384, layout));
    }
    // Fill is the summed sprite area over the layout's area; a zero layout width reports 0 instead
    // of dividing by zero.
    state.counters["fill"] = [&] {
        double used = 0;
        for (const PackSize& s : sizes) used += double(s.width) * s.height;
        return layout.width ? used / (double(layout.width) * layout.height) : 0.0;
    }();
}
// Each pair is the sprite count and the largest side.
BENCHMARK(BM_PackRects)->Args({16, 64})->Args({128, 64})->Args({512, 32})->Args({2000, 16})->Unit(benchmark::kMillisecond);

}  // namespace
