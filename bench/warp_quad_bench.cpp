// Perspective rip of a 4096 x 4096 image onto 4096 x 4096, per filter, on one
// thread and on the default row split. Quad 0 is the whole image (one sample
// per output pixel); quad 1 a mild perspective whose longer edges are a little
// over 4096 pixels, which takes 2 x 2 samples per output pixel.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/warp_quad.h"
#include "platform/image.h"
#include "platform/process_state.h"

namespace {

constexpr int side = 4096;

const Image& sourceImage() {
    static Image image = [] {
        // Kept for the whole run.
        Image img = ImageOps::generateColor(side, side, Color{0, 0, 0, 255}).release();
        uint8_t* p = static_cast<uint8_t*>(img.data);
        uint32_t state = 1u;
        for (size_t k = 0; k < size_t(side) * side; ++k, p += 4) {
            state = state * 1664525u + 1013904223u;
            p[0] = uint8_t(state >> 24);
            p[1] = uint8_t(state >> 16);
            p[2] = uint8_t(state >> 8);
            p[3] = (k % 97) == 0 ? 0 : 255;
        }
        return img;
    }();
    return image;
}

void BM_WarpQuad(benchmark::State& state) {
    const auto filter = WarpFilter(state.range(0));
    ProcessState::Scoped threads(&ProcessState::TestHooks::threadCount, int(state.range(1)));
    const Image& source = sourceImage();
    const QuadCorners whole{{0.0, side, side, 0.0}, {0.0, 0.0, side, side}};
    const QuadCorners mild{{40.0, 4060.0, 4096.0, 0.0}, {10.0, 0.0, 4096.0, 4080.0}};
    const QuadCorners& quad = state.range(2) == 0 ? whole : mild;
    const WarpSamples samples = warpSamplesPerAxis(quad, side, side, filter);
    state.counters["samples"] = samples.x * samples.y;
    for (auto _ : state) {
        OwnedImage outOwned = warpQuad(source, quad, side, side, filter);
        Image& out = outOwned.image;
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}

}  // namespace

// Args: filter (0 bilinear, 1 bicubic, 2 nearest), thread count (0 = hardware),
// quad (0 whole image, 1 mild perspective).
BENCHMARK(BM_WarpQuad)
    ->ArgNames({"filter", "threads", "quad"})
    ->ArgsProduct({{int(WarpFilter::Nearest), int(WarpFilter::Bilinear), int(WarpFilter::Bicubic)}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
