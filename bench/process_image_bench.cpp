// The whole pipeline on a 4096 x 4096 photo-like image at pixel size 4:
// Box reduction to 1024 x 1024 cells, then a 16-colour palette with
// Floyd-Steinberg, or a generated 32-colour palette with Floyd-Steinberg.
// Each run reports the peak resident memory of the process so far
// (getrusage ru_maxrss; the 64 MiB source is part of it).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench_images.h"
#include "core/process_image.h"

namespace {

constexpr int side = 4096;

std::vector<Color>& photo() {
    static std::vector<Color> pixels = BenchImages::photoLike(side);
    return pixels;
}

double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void runPipeline(benchmark::State& state, const ProcessingSettings& settings, const Palette* palette) {
    const Image source = BenchImages::view(photo(), side);
    for (auto _ : state) {
        ProcessInputs inputs;
        inputs.palette = palette;
        const ProcessOutput out = processImage(source, settings, inputs);
        if (!out.expanded.image.data) state.SkipWithError("no output");
        benchmark::DoNotOptimize(out.expanded.image.data);
    }
    state.counters["peakRssMiB"] = peakRssMiB();
}

const char* matchName(ColorMatch mode) {
    return mode == ColorMatch::Oklab ? "oklab" : (mode == ColorMatch::Luminance ? "luma" : "rgb");
}

void fixedPaletteFloydSteinberg(benchmark::State& state) {
    ProcessingSettings s;
    s.pixelSize = 4;
    s.paletteEnabled = true;
    s.ditherMode = DitherMode::FloydSteinberg;
    s.colorMatch = ColorMatch(state.range(0));
    state.SetLabel(matchName(s.colorMatch));
    Palette palette;
    palette.colors = BenchImages::randomPalette(16);
    runPipeline(state, s, &palette);
}

void generatedPaletteFloydSteinberg(benchmark::State& state) {
    ProcessingSettings s;
    s.pixelSize = 4;
    s.limitColorsEnabled = true;
    s.limitColors = 32;
    s.ditherMode = DitherMode::FloydSteinberg;
    s.colorMatch = ColorMatch(state.range(0));
    state.SetLabel(matchName(s.colorMatch));
    runPipeline(state, s, nullptr);
}

BENCHMARK(fixedPaletteFloydSteinberg)
    ->Arg(int(ColorMatch::Oklab))
    ->Arg(int(ColorMatch::Rgb))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(generatedPaletteFloydSteinberg)
    ->Arg(int(ColorMatch::Oklab))
    ->Arg(int(ColorMatch::Rgb))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
