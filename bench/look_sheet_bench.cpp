// A look sheet of the five era looks: the pipeline runs dominate, so the time
// should be close to five processing runs of the source. The 2048 case at
// scale 4 uses the 2048 cell cap and never builds the 8192 upscale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "doc/texture_entry.h"
#include "doc/look_sheet.h"
#include "doc/looks.h"
#include "palettes/palette_library.h"

namespace {

OwnedImage busyImage(int side) {
    OwnedImage image = ImageOps::generateColor(side, side, Color{0, 0, 0, 255});
    Color* p = static_cast<Color*>(image.image.data);
    uint32_t state = 5;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            p[size_t(y) * size_t(side) + size_t(x)] =
                Color{uint8_t(x * 255 / side), uint8_t(y * 255 / side), uint8_t((state >> 24) & 63), 255};
        }
    return image;
}

void BM_LookSheetEraLooks(benchmark::State& state) {
    const int side = int(state.range(0));
    const int scale = int(state.range(1));
    TextureEntry texture;
    Image source = busyImage(side).release();
    adoptImage(texture.source, source);
    PaletteLibrary library;
    std::vector<Preset> looks;
    for (int era = 0; era < 5; ++era) looks.push_back(makeEraLook(era, &texture));
    for (auto _ : state) {
        OwnedImage sheetOwned = LookSheet::render(texture, library, looks, {}, scale, Image{});
        Image& sheet = sheetOwned.image;
        benchmark::DoNotOptimize(sheet.data);
    }
}
BENCHMARK(BM_LookSheetEraLooks)->Args({256, 1})->Args({256, 4})->Args({2048, 4})->Unit(benchmark::kMillisecond);

}  // namespace
