// Palette generation on a 4096 x 4096 photo-like image at 16, 32 and 256
// colours: median cut with OKLab refinement (the pipeline's colour limit) and
// k-means++ (the palette-from-image tool); and the median cut on the
// 1024 x 1024 cell image the pipeline hands it at pixel size 4.
#include <benchmark/benchmark.h>

#include "bench_images.h"
#include "core/palette_generation.h"

namespace {

constexpr int side = 4096;

std::vector<Color>& photo() {
    static std::vector<Color> pixels = BenchImages::photoLike(side);
    return pixels;
}

std::vector<Color>& cells() {
    static std::vector<Color> pixels = BenchImages::photoLike(side / 4);
    return pixels;
}

void medianCut(benchmark::State& state) {
    const Image images[] = {BenchImages::view(photo(), side)};
    size_t produced = 0;
    for (auto _ : state) produced = generatePaletteFromImage(images, int(state.range(0))).size();
    state.counters["colors"] = double(produced);
}

void medianCutCells(benchmark::State& state) {
    const Image images[] = {BenchImages::view(cells(), side / 4)};
    size_t produced = 0;
    for (auto _ : state) produced = generatePaletteFromImage(images, int(state.range(0))).size();
    state.counters["colors"] = double(produced);
}

void kmeans(benchmark::State& state) {
    const Image images[] = {BenchImages::view(photo(), side)};
    size_t produced = 0;
    for (auto _ : state) produced = generatePaletteFromImages(images, int(state.range(0))).size();
    state.counters["colors"] = double(produced);
}

BENCHMARK(medianCut)->Arg(16)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(medianCutCells)->Arg(16)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(kmeans)->Arg(16)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
