// Blur cost on a 4096 x 4096 image across sigmas: running-sum passes should
// make the time flat in sigma. Also the single-threaded figure, and the
// edge-preserving smoothing across radii, which makes the same promise.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_images.h"
#include "core/blur.h"
#include "core/edge_smoothing.h"
#include "platform/image.h"
#include "platform/process_state.h"

namespace {

constexpr int side = 4096;

void BM_BlurImage(benchmark::State& state) {
    const float sigma = float(state.range(0)) / 10.0f;
    ProcessState::Scoped threads(&ProcessState::TestHooks::threadCount, int(state.range(1)));
    OwnedImage imageOwned = BenchImages::noise(side);
    Image& image = imageOwned.image;
    for (auto _ : state) {
        blurImage(image, sigma, true);
        benchmark::DoNotOptimize(image.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
// sigma x 10: 0.6 (blur radius 1), 3, 6 (blur radius 10), 16 and 64 (pre-sharpen of large cells).
BENCHMARK(BM_BlurImage)
    ->ArgsProduct({{6, 30, 60, 160, 640}, {8}})
    ->Args({6, 1})
    ->Args({60, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SmoothPreservingEdges(benchmark::State& state) {
    const int radius = int(state.range(0));
    ProcessState::Scoped threads(&ProcessState::TestHooks::threadCount, 8);
    OwnedImage imageOwned = BenchImages::noise(side);
    Image& image = imageOwned.image;
    for (auto _ : state) {
        smoothPreservingEdges(image, radius, false);
        benchmark::DoNotOptimize(image.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_SmoothPreservingEdges)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
