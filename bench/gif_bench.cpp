// Animated encoders and the GIF reader on a 30-frame animation of 256 x 256:
// a pixel-art sprite moving over a 48-colour scene (the exact writer) and a
// photo-like scene panning under noise (the quantising writer). Items are
// output pixels; "bytes" is the file size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "io/apng_encoder.h"
#include "io/gif_encoder.h"
#include "anim/gif_reader.h"

namespace {

// Frames are 256 x 256 RGBA, 30 to an animation.
constexpr int side = 256;
constexpr int frameCount = 30;

// pixels owns the buffers and images holds views into them.
struct Frames {
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<Image> images;
};

Frames makeFrames(bool photo) {
    Frames f;
    // A fixed seed makes both frame sets the same on every run.
    std::mt19937 rng(99);
    std::normal_distribution<float> noise(0.0f, 4.0f);
    for (int i = 0; i < frameCount; ++i) {
        std::vector<uint8_t> p(size_t(side) * side * 4);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                uint8_t* px = &p[(size_t(y) * side + x) * 4];
                if (photo) {
                    // u shifts by 3 pixels a frame, so the photo-like scene pans sideways.
                    const float u = float(x + i * 3) / side, v = float(y) / side;
                    const float shade = 0.5f + 0.3f * std::sin(u * 7.0f + std::cos(v * 4.0f) * 2.0f);
                    // Each channel gets Gaussian noise with a standard deviation of 4, clamped to
                    // 0..255.
                    auto channel = [&](float base) { return uint8_t(std::clamp(base * 255.0f + noise(rng), 0.0f, 255.0f)); };
                    px[0] = channel(shade);
                    px[1] = channel(shade * 0.6f + v * 0.3f);
                    px[2] = channel(0.2f + u * 0.2f);
                    px[3] = 255;
                } else {
                    // Bands of 48 flat colours with a 32 x 32 sprite moving across.
                    const int band = ((x / 16) + (y / 24) * 3) % 40;
                    // The sprite moves 7 pixels a frame from x = 0. At frame 29 it spans x
                    // 203..234, so it stays whole inside the 256 width.
                    const bool sprite = x >= i * 7 && x < i * 7 + 32 && y >= 100 && y < 132;
                    // Bands use indices 0..39 and sprite cells use 40..47: 48 indices in all. Red
                    // is c * 5, at most 235 with no wrap, so the 48 colours are distinct.
                    const int c = sprite ? 40 + ((x - i * 7) / 4 + (y - 100) / 4) % 8 : band;
                    px[0] = uint8_t(c * 5);
                    px[1] = uint8_t(255 - c * 3);
                    px[2] = uint8_t((c * 37) & 255);
                    px[3] = 255;
                }
            }
        f.pixels.push_back(std::move(p));
    }
    // The views are taken only after every buffer is in pixels.
    for (auto& p : f.pixels) f.images.push_back(Image{p.data(), side, side, 1, PixelFormat::Rgba8});
    return f;
}

const Frames& pixelArt() {
    // Each frame set is built once on first use and shared by all cases.
    static const Frames frames = makeFrames(false);
    return frames;
}

const Frames& photo() {
    static const Frames frames = makeFrames(true);
    return frames;
}

void encodeGifBench(benchmark::State& state, const Frames& frames) {
    // range(0) is the output scale; at 4 each frame is written as 1024 x 1024, so the item count
    // grows by scale squared.
    const int scale = int(state.range(0));
    const std::vector<int> durations(frameCount, 40);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file = encodeGifWithDurations(frames.images, durations, 0, scale, {});
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * frameCount * side * side * scale * scale);
}

void BM_GifExact(benchmark::State& state) { encodeGifBench(state, pixelArt()); }
void BM_GifQuantised(benchmark::State& state) { encodeGifBench(state, photo()); }
BENCHMARK(BM_GifExact)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifQuantised)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void readGifBench(benchmark::State& state, const Frames& frames) {
    // The file is encoded once, at scale 1 and outside timing, so only reading is measured.
    const std::vector<uint8_t> file = encodeGifWithDurations(frames.images, std::vector<int>(frameCount, 40), 0, 1, {});
    for (auto _ : state) {
        GifLoadResult result = readGifFrames(file.data(), file.size(), nullptr, nullptr);
        benchmark::DoNotOptimize(result.source.get());
    }
    // Items are decoded pixels, 30 frames of 256 x 256 each iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * frameCount * side * side);
}

void BM_GifReadPixelArt(benchmark::State& state) { readGifBench(state, pixelArt()); }
void BM_GifReadPhoto(benchmark::State& state) { readGifBench(state, photo()); }
BENCHMARK(BM_GifReadPixelArt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifReadPhoto)->Unit(benchmark::kMillisecond);

void BM_Apng(benchmark::State& state) {
    const Frames& frames = photo();
    const std::vector<int> durations(frameCount, 40);
    size_t bytes = 0;
    for (auto _ : state) {
        // APNG runs only on the photo-like frames, at scale 1, with the same 40 ms durations as
        // the GIF cases.
        std::vector<uint8_t> file = encodeApngWithDurations(frames.images, durations, 0, 1, {});
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    // The counter keeps the last iteration's file size.
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * frameCount * side * side);
}
BENCHMARK(BM_Apng)->Unit(benchmark::kMillisecond);

}  // namespace
