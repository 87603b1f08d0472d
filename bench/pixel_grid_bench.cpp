// Grid detection on upscaled pixel art from 512 to 8192 a side. Sampling
// keeps the work near a megapixel of pairs, so the time should level off
// once the image passes a megapixel.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/pixel_grid.h"
#include "platform/image.h"
#include "platform/owned_image.h"

namespace {

// Cells of 4 pixels in seeded colours.
OwnedImage pixelArt(int side) {
    OwnedImage image = ImageOps::generateColor(side, side, Color{0, 0, 0, 255});
    Color* p = static_cast<Color*>(image.image.data);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint32_t h = uint32_t(x / 4) * 73856093u ^ uint32_t(y / 4) * 19349663u;
            h = h * 2654435761u;
            p[size_t(y) * size_t(side) + size_t(x)] = Color{uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), 255};
        }
    }
    return image;
}

void BM_DetectPixelGrid(benchmark::State& state) {
    const int side = int(state.range(0));
    OwnedImage imageOwned = pixelArt(side);
    Image& image = imageOwned.image;
    for (auto _ : state) {
        PixelGridResult r = detectPixelGrid(image);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_DetectPixelGrid)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace
