// Outline mask and colouring on a 1024 x 1024 cell image (a 4096 source at
// pixel size 4) in each mode, at width 1 and 4: the width growth should cost
// in proportion to the pixels it reaches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/outline.h"
#include "platform/image.h"
#include "platform/owned_image.h"

namespace {

constexpr int side = 1024;

// Opaque blobs on transparency, so every mode finds plenty of rim.
OwnedImage blobImage() {
    OwnedImage image = ImageOps::generateColor(side, side, Color{0, 0, 0, 0});
    Color* p = static_cast<Color*>(image.image.data);
    uint32_t state = 777;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int cx = x % 64 - 32;
            const int cy = y % 64 - 32;
            if (cx * cx + cy * cy > 24 * 24) continue;
            state = state * 1664525u + 1013904223u;
            p[size_t(y) * side + size_t(x)] = Color{uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(x), 255};
        }
    }
    return image;
}

void BM_Outline(benchmark::State& state) {
    OutlineParams params;
    params.mode = OutlineMode(state.range(0));
    params.width = int32_t(state.range(1));
    params.diagonals = true;
    const bool selective = state.range(2) != 0;
    OwnedImage originalOwned = blobImage();
    Image& original = originalOwned.image;
    OwnedImage imageOwned = ImageOps::copy(original);
    Image& image = imageOwned.image;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image.data, original.data, size_t(side) * side * 4);
        state.ResumeTiming();
        const std::vector<uint8_t> mask = buildOutlineMask(image, params);
        applyOutline(image, mask, params, Vec3{0.1f, 0.1f, 0.1f}, selective, nullptr);
        benchmark::DoNotOptimize(image.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_Outline)
    ->ArgsProduct({{int(OutlineMode::Edges), int(OutlineMode::Inner), int(OutlineMode::Outer)}, {1, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
