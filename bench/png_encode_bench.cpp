// PNG encoding of a large photo-like RGBA image: our encoder against
// libpng's default writer at the same DEFLATE level, in the same run. The
// "bytes" counter is the file size each produced.
//
// BM_DeflateLevel chose the level and the filter strategy of the PNG files
// we write (pngFileCompressionLevel), on what the program writes most: a
// batch's dithered 16-colour result (1024 x 1024 cells of a 4096 x 4096
// photo), the same expanded to the source size, and a photo reduced
// without a palette. Few-colour images compress smaller and faster with
// every row unfiltered (the heuristic's filters turn a few repeating pixel
// patterns into many byte patterns); photos need the heuristic. Measured
// on 8 shared cores (medians of 5, pinned), the dithered result:
//   level        1      2      3      4      6 (libdeflate)
//   KB, None   302    288    271    253    242
//   KB, heur.  460    439    413    398    390
//   ms, None    19     22     27     41     81
// Level 2 with unfiltered rows gives a file 26% smaller than before
// (level 6 with the heuristic) in a quarter of the time; higher levels buy
// a few percent for twice the time or more. Photos at level 2 come out 5%
// larger than at level 6 in a third of the time.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <string>
#include <cstring>
#include <random>
#include <vector>

#include <libdeflate.h>

#include "bench_images.h"
#include "core/image_resize.h"
#include "core/process_image.h"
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

// What a batch writes: 4096 x 4096 photo-like pixels reduced at pixel size
// 4, mapped to 16 colours with Floyd-Steinberg (or not mapped), at one
// pixel per cell or expanded back to the source size.
enum Kind { Dithered, DitheredExpanded, Reduced };

const OwnedImage& batchOutput(Kind kind) {
    static OwnedImage images[3];
    OwnedImage& image = images[kind];
    if (image.empty()) {
        static std::vector<Color> photo = BenchImages::photoLike(side);
        ProcessingSettings settings;
        settings.pixelSize = 4;
        Palette palette;
        palette.colors = {{0, 0, 0, 255},       {29, 43, 83, 255},    {126, 37, 83, 255},   {0, 135, 81, 255},
                          {171, 82, 54, 255},   {95, 87, 79, 255},    {194, 195, 199, 255}, {255, 241, 232, 255},
                          {255, 0, 77, 255},    {255, 163, 0, 255},   {255, 236, 39, 255},  {0, 228, 54, 255},
                          {41, 173, 255, 255},  {131, 118, 156, 255}, {255, 119, 168, 255}, {255, 204, 170, 255}};
        ProcessInputs inputs;
        if (kind != Reduced) {
            settings.paletteEnabled = true;
            settings.ditherMode = DitherMode::FloydSteinberg;
            inputs.palette = &palette;
        }
        ProcessOutput out = processImage(BenchImages::view(photo, side), settings, inputs);
        image = std::move(kind == DitheredExpanded ? out.expanded : out.cells);
    }
    return image;
}

const char* kindName(Kind kind) {
    return kind == Dithered ? "dithered" : (kind == DitheredExpanded ? "dithered-expanded" : "reduced");
}

// Rows as the encoder would hand them to DEFLATE: all unfiltered, or each
// with the heuristic's filter.
std::vector<uint8_t> rowsFor(const Image& image, bool unfiltered) {
    if (!unfiltered) return filterScanlines(image);
    const size_t rowBytes = size_t(image.width) * 4;
    std::vector<uint8_t> rows((rowBytes + 1) * size_t(image.height), 0);
    for (size_t y = 0; y < size_t(image.height); ++y)
        std::memcpy(&rows[y * (rowBytes + 1) + 1], static_cast<const uint8_t*>(image.data) + y * rowBytes, rowBytes);
    return rows;
}

// Arguments: kind, 1 for unfiltered rows, DEFLATE level.
void BM_DeflateLevel(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const bool unfiltered = state.range(1) != 0;
    const int level = int(state.range(2));
    const std::vector<uint8_t> rows = rowsFor(batchOutput(kind).image, unfiltered);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_compressor(compressor);
    state.SetLabel(std::string(kindName(kind)) + (unfiltered ? " unfiltered" : " heuristic"));
    state.counters["bytes"] = double(bytes);
}

// The encoder itself on each kind.
void BM_EncodeBatchOutput(benchmark::State& state) {
    const Image& image = batchOutput(Kind(state.range(0))).image;
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file = encodePngRgba(image);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetLabel(kindName(Kind(state.range(0))));
    state.counters["bytes"] = double(bytes);
}

}  // namespace

BENCHMARK(BM_DeflateLevel)
    ->ArgsProduct({{Dithered, DitheredExpanded, Reduced}, {0, 1}, {1, 2, 3, 4, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EncodeBatchOutput)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodePngRgba)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_LibpngDefaultWriter)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_FilterScanlines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibCompressFiltered)->Unit(benchmark::kMillisecond)->UseRealTime();
