// Palette matching and remap over a 4096 x 4096 photo-like image: matcher
// build, single-thread lookups (what dithering pays per pixel), the
// row-parallel remap of every pixel, and box downscale plus remap at the
// default pixel size, for 16- and 256-colour palettes in each colour mode.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_images.h"
#include "core/cell_grid.h"
#include "core/downscale.h"
#include "core/palette_matcher.h"
#include "core/palette_remap.h"
#include "core/processing_settings.h"

namespace {

constexpr int side = 4096;

const std::vector<Color>& photoLikeImage() {
    static const std::vector<Color> pixels = BenchImages::photoLike(side);
    return pixels;
}

using BenchImages::randomPalette;

const char* modeName(ColorMatch mode) {
    return mode == ColorMatch::Oklab ? "oklab" : (mode == ColorMatch::Luminance ? "luma" : "rgb");
}

void matcherBuild(benchmark::State& state) {
    const std::vector<Color> colors = randomPalette(int(state.range(0)));
    const auto mode = ColorMatch(state.range(1));
    state.SetLabel(modeName(mode));
    for (auto _ : state) {
        PaletteMatcher matcher(colors, mode, int64_t(side) * side);
        benchmark::DoNotOptimize(matcher);
    }
}

// One thread, every pixel of the image: the per-pixel price dithering pays.
void nearestLookups(benchmark::State& state) {
    const std::vector<Color>& image = photoLikeImage();
    const PaletteMatcher matcher(randomPalette(int(state.range(0))), ColorMatch(state.range(1)), int64_t(side) * side);
    state.SetLabel(modeName(ColorMatch(state.range(1))));
    for (auto _ : state) {
        int sum = 0;
        for (const Color& c : image) sum += matcher.nearest(c.r, c.g, c.b);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}

// The whole undithered palette step over 4096 x 4096, on the hardware
// threads (up to eight); the copy back to the source is not timed.
void remap(benchmark::State& state) {
    const std::vector<Color>& source = photoLikeImage();
    const PaletteMatcher matcher(randomPalette(int(state.range(0))), ColorMatch(state.range(1)), int64_t(side) * side);
    state.SetLabel(modeName(ColorMatch(state.range(1))));
    std::vector<Color> pixels = source;
    Image image{pixels.data(), side, side, 1, PixelFormat::Rgba8};
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(pixels.data(), source.data(), source.size() * sizeof(Color));
        state.ResumeTiming();
        remapToPaletteParallel(image, matcher, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}

// Box downscale and palette step as the pipeline runs them at the default
// pixel size of 4: the 4096 x 4096 source becomes 1024 x 1024 cells, the
// matcher is built for that many lookups and the cells are remapped.
void boxDownscaleAndRemap(benchmark::State& state) {
    const std::vector<Color>& pixels = photoLikeImage();
    const Image source{const_cast<Color*>(pixels.data()), side, side, 1, PixelFormat::Rgba8};
    const CellGrid grid = makeFixedGrid(side, side, 4, 4, 0, 0);
    const std::vector<Color> colors = randomPalette(int(state.range(0)));
    const auto mode = ColorMatch(state.range(1));
    state.SetLabel(modeName(mode));
    for (auto _ : state) {
        OwnedImage cellsOwned = downscaleOverGrid(source, grid, DownscaleMethod::Box, false, false);
        Image& cells = cellsOwned.image;
        const PaletteMatcher matcher(colors, mode, int64_t(cells.width) * cells.height);
        remapToPaletteParallel(cells, matcher, 1.0f);
        benchmark::DoNotOptimize(cells.data);
    }
}

void paletteArgs(benchmark::internal::Benchmark* b) {
    for (int colors : {16, 256})
        for (ColorMatch mode : {ColorMatch::Rgb, ColorMatch::Oklab, ColorMatch::Luminance}) b->Args({colors, int(mode)});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(matcherBuild)->Apply(paletteArgs);
BENCHMARK(nearestLookups)->Apply(paletteArgs);
BENCHMARK(remap)->Apply(paletteArgs)->UseRealTime();
BENCHMARK(boxDownscaleAndRemap)->Apply(paletteArgs)->UseRealTime();

}  // namespace
