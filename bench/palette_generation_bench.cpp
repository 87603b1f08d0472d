// Palette generation on a 4096 x 4096 photo-like image at 16, 32 and 256
// colours: median cut with OKLab refinement (the pipeline's colour limit) and
// k-means++ (the palette-from-image tool); and the median cut on the
// 1024 x 1024 cell image the pipeline hands it at pixel size 4. The whole-
// image runs also report the mean OKLab error of the image mapped to the
// palette.
#include <benchmark/benchmark.h>

#include <cmath>
#include <unordered_map>

#include "bench_images.h"
#include "core/palette_generation.h"
#include "core/palette_matcher.h"
#include "core/processing_settings.h"
#include "core/color_math.h"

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

// Mean OKLab distance from each pixel to its nearest palette colour: the
// quality figure to set beside the time.
double meanOklabError(const std::vector<Color>& pixels, const std::vector<Color>& palette) {
    const PaletteMatcher matcher(palette, ColorMatch::Oklab, int64_t(pixels.size()));
    std::unordered_map<uint32_t, float> seen;
    double sum = 0.0;
    for (const Color& c : pixels) {
        const uint32_t key = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        auto it = seen.find(key);
        if (it == seen.end()) {
            const Color& p = palette[size_t(matcher.nearest(c.r, c.g, c.b))];
            const Oklab a = oklabFromSrgb8(c.r, c.g, c.b), b = oklabFromSrgb8(p.r, p.g, p.b);
            const float d = std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
            it = seen.emplace(key, d).first;
        }
        sum += it->second;
    }
    return sum / double(pixels.size());
}

void medianCut(benchmark::State& state) {
    const Image images[] = {BenchImages::view(photo(), side)};
    std::vector<Color> palette;
    for (auto _ : state) palette = generatePaletteFromImage(images, int(state.range(0)));
    state.counters["colors"] = double(palette.size());
    state.counters["meanOklabError"] = meanOklabError(photo(), palette);
}

void medianCutCells(benchmark::State& state) {
    const Image images[] = {BenchImages::view(cells(), side / 4)};
    size_t produced = 0;
    for (auto _ : state) produced = generatePaletteFromImage(images, int(state.range(0))).size();
    state.counters["colors"] = double(produced);
}

void kmeans(benchmark::State& state) {
    const Image images[] = {BenchImages::view(photo(), side)};
    std::vector<Color> palette;
    for (auto _ : state) palette = generatePaletteFromImages(images, int(state.range(0)));
    state.counters["colors"] = double(palette.size());
    state.counters["meanOklabError"] = meanOklabError(photo(), palette);
}

BENCHMARK(medianCut)->Arg(16)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(medianCutCells)->Arg(16)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(kmeans)->Arg(16)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
