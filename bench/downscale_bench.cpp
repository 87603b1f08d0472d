// Reduction of a 4096 x 4096 photo-like RGBA image at pixel size 4 with each
// downscale method, on one thread and on eight, plus painting the cells back.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/cell_grid.h"
#include "core/downscale.h"
#include "core/image_resize.h"
#include "platform/image.h"
#include "platform/process_state.h"

namespace {

constexpr int side = 4096;
// At 4096 with pixel size 4 the grid is 1024 x 1024 cells.
constexpr int pixelSize = 4;

// Smooth gradients with fine noise, hard-edged patches and some soft alpha,
// so that every method has real work in most cells.
const Image& photo() {
    // The image is built once, on the first call, and shared by every case. release() moves the
    // pixels into a plain Image so they outlive the OwnedImage.
    static const Image image = [] {
        // Kept for the whole run.
        Image out = ImageOps::generateColor(side, side, Color{}).release();
        auto* p = static_cast<uint8_t*>(out.data);
        uint32_t state = 0x9e3779b9u;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x, p += 4) {
                // Xorshift step for each pixel; its low bits add up to 15 or 31 of noise to the
                // colour channels.
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // Patches are 61 x 47 tiles with indices 0..4, e.g. x = 61, y = 0 gives (7 + 0) %
                // 5 = 2.
                const int patch = ((x / 61) * 7 + (y / 47) * 3) % 5;
                p[0] = uint8_t((x / 16 + patch * 23 + int(state & 15)) & 255);
                p[1] = uint8_t((y / 16 + patch * 41 + int((state >> 4) & 15)) & 255);
                p[2] = uint8_t(((x + y) / 32 + patch * 17 + int((state >> 8) & 31)) & 255);
                // Only patch 4 is translucent, with alpha 128..255.
                p[3] = patch == 4 ? uint8_t(128 + ((state >> 16) & 127)) : 255;
            }
        }
        return out;
    }();
    return image;
}

const CellGrid& grid() {
    // The grid is built once, just like the image.
    static const CellGrid g = makeFixedGrid(side, side, pixelSize, pixelSize, 0, 0);
    return g;
}

// Args: method, linear (0/1), thread count.
void BM_DownscaleOverGrid(benchmark::State& state) {
    const Image& source = photo();
    // range(0) is cast straight to the enum, so arguments must be enum values, as methodArgs
    // registers them.
    const auto method = DownscaleMethod(state.range(0));
    const bool linear = state.range(1) != 0;
    ProcessState::Scoped threads(&ProcessState::TestHooks::threadCount, int(state.range(2)));
    for (auto _ : state) {
        OwnedImage cellsOwned = downscaleOverGrid(source, grid(), method, linear, false);
        Image& cells = cellsOwned.image;
        benchmark::DoNotOptimize(cells.data);
    }
    // Items are source pixels, not cells.
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}

// Registers 12 cases: for each of 1 and 8 threads, the five methods in gamma space, plus Box in
// linear light.
void methodArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"method", "linear", "threads"});
    for (int threads : {1, 8}) {
        for (DownscaleMethod method : {DownscaleMethod::Box, DownscaleMethod::Nearest, DownscaleMethod::Mode,
                                       DownscaleMethod::KCentroid, DownscaleMethod::Detail}) {
            b->Args({int(method), 0, threads});
            if (method == DownscaleMethod::Box) b->Args({int(method), 1, threads});  // linear light
        }
    }
}
BENCHMARK(BM_DownscaleOverGrid)->Apply(methodArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExpandCellsToGrid(benchmark::State& state) {
    // Cells are made once outside timing, so only the expansion is measured.
    OwnedImage cellsOwned = downscaleOverGrid(photo(), grid(), DownscaleMethod::Box, false, false);
    Image& cells = cellsOwned.image;
    ProcessState::Scoped threads(&ProcessState::TestHooks::threadCount, int(state.range(0)));
    for (auto _ : state) {
        OwnedImage fullOwned = expandCellsToGrid(cells, grid());
        Image& full = fullOwned.image;
        benchmark::DoNotOptimize(full.data);
    }
}
BENCHMARK(BM_ExpandCellsToGrid)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
