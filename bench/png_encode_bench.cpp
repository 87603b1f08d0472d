// PNG encoding of a large photo-like RGBA image: our encoder against
// libpng's default writer at the same DEFLATE level, in the same run. The
// "bytes" counter is the file size each produced.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "io/png_encoder.h"

namespace {

constexpr int side = 4096;

// Smooth shapes and gradients with sensor-like noise and a soft alpha edge:
// what a photograph or a painted texture gives, neither flat nor random.
const std::vector<uint8_t>& photoLikePixels() {
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(side) * side * 4);
        std::mt19937 rng(1234);
        std::normal_distribution<float> noise(0.0f, 3.0f);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const float u = float(x) / side, v = float(y) / side;
                const float shade = 0.5f + 0.25f * std::sin(u * 9.0f + std::sin(v * 5.0f) * 2.0f) +
                                    0.2f * std::cos(v * 7.0f - u * 3.0f);
                const float dx = u - 0.6f, dy = v - 0.4f;
                const float disc = std::exp(-(dx * dx + dy * dy) * 18.0f);
                auto channel = [&](float base) {
                    return uint8_t(std::clamp(base * 255.0f + noise(rng), 0.0f, 255.0f));
                };
                uint8_t* px = &p[(size_t(y) * side + x) * 4];
                px[0] = channel(shade * 0.9f + disc * 0.3f);
                px[1] = channel(shade * 0.7f + u * 0.2f);
                px[2] = channel(0.3f + v * 0.5f - disc * 0.2f);
                px[3] = uint8_t(std::clamp((1.2f - v) * 255.0f * 1.5f, 0.0f, 255.0f));
            }
        }
        return p;
    }();
    return pixels;
}

Image photoLikeImage() {
    return Image{const_cast<uint8_t*>(photoLikePixels().data()), side, side, 1, PixelFormat::Rgba8};
}

// Both writers are measured alike, so that their times and sizes compare.
void measureWriter(benchmark::State& state, std::vector<uint8_t> (*encode)(const Image&)) {
    const Image image = photoLikeImage();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file = encode(image);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

void BM_EncodePngRgba(benchmark::State& state) { measureWriter(state, encodePngRgba); }

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

std::vector<uint8_t> encodeWithLibpng(const Image& image) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendToVector, flushNothing);
    png_set_IHDR(png, info, uint32_t(image.width), uint32_t(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, pngCompressionLevel);  // libpng's default filter choice stays
    std::vector<png_bytep> rows(size_t(image.height));
    for (int y = 0; y < image.height; ++y) rows[size_t(y)] = static_cast<png_bytep>(image.data) + size_t(y) * image.width * 4;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_LibpngDefaultWriter(benchmark::State& state) { measureWriter(state, encodeWithLibpng); }

// The two halves of our encoder on their own.
void BM_FilterScanlines(benchmark::State& state) {
    const Image image = photoLikeImage();
    for (auto _ : state) {
        std::vector<uint8_t> rows = filterScanlines(image);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

void BM_ZlibCompressFiltered(benchmark::State& state) {
    const std::vector<uint8_t> rows = filterScanlines(photoLikeImage());
    for (auto _ : state) {
        std::vector<uint8_t> stream = zlibCompress(rows);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rows.size()));
}

}  // namespace

BENCHMARK(BM_EncodePngRgba)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_LibpngDefaultWriter)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_FilterScanlines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibCompressFiltered)->Unit(benchmark::kMillisecond)->UseRealTime();
