/*
 * Builds the pieces the dither engines work from (error-diffusion kernels, threshold matrices,
 * tone weights, axis maps, the nearest-colour cache's sizing) and chooses between them.
 * applyDither sends tile-safe error diffusion through diffuseErrors over the whole image. Every
 * other mode goes to a RowDither fed rows from the top. RowDither makes its choice once, when it
 * is built: do nothing, map rows to their nearest colours, or run an ErrorDiffusion or a
 * PatternDither engine. Each row call then goes to that choice. A std::bad_alloc anywhere in
 * applyDither ends in nearest-colour mapping of the whole image.
 */
#include "core/dither.h"

#include <algorithm>
#include <bit>
#include <new>

#include "core/dither_internal.h"
#include "core/image_records.h"
#include "core/processing_settings.h"

namespace Dither {

namespace {

// Each kernel's weights sum to 1 (the denominator is the sum of its numerators: 16, 4, 42, 32,
// 48), except Atkinson's six eighths.
constexpr KernelTap floydSteinberg[] = {{1, 0, 7.0f / 16}, {-1, 1, 3.0f / 16}, {0, 1, 5.0f / 16}, {1, 1, 1.0f / 16}};
// Only three quarters of the error travel.
constexpr KernelTap atkinson[] = {{1, 0, 1.0f / 8},  {2, 0, 1.0f / 8}, {-1, 1, 1.0f / 8},
                                  {0, 1, 1.0f / 8},  {1, 1, 1.0f / 8}, {0, 2, 1.0f / 8}};
constexpr KernelTap sierraLite[] = {{1, 0, 2.0f / 4}, {-1, 1, 1.0f / 4}, {0, 1, 1.0f / 4}};
constexpr KernelTap stucki[] = {{1, 0, 8.0f / 42},  {2, 0, 4.0f / 42},  {-2, 1, 2.0f / 42}, {-1, 1, 4.0f / 42},
                                {0, 1, 8.0f / 42},  {1, 1, 4.0f / 42},  {2, 1, 2.0f / 42},  {-2, 2, 1.0f / 42},
                                {-1, 2, 2.0f / 42}, {0, 2, 4.0f / 42},  {1, 2, 2.0f / 42},  {2, 2, 1.0f / 42}};
constexpr KernelTap burkes[] = {{1, 0, 8.0f / 32},  {2, 0, 4.0f / 32}, {-2, 1, 2.0f / 32}, {-1, 1, 4.0f / 32},
                                {0, 1, 8.0f / 32},  {1, 1, 4.0f / 32}, {2, 1, 2.0f / 32}};
constexpr KernelTap jarvis[] = {{1, 0, 7.0f / 48},  {2, 0, 5.0f / 48},  {-2, 1, 3.0f / 48}, {-1, 1, 5.0f / 48},
                                {0, 1, 7.0f / 48},  {1, 1, 5.0f / 48},  {2, 1, 3.0f / 48},  {-2, 2, 1.0f / 48},
                                {-1, 2, 3.0f / 48}, {0, 2, 5.0f / 48},  {1, 2, 3.0f / 48},  {2, 2, 1.0f / 48}};

// Values are row-major, and every call here passes exactly width x height of them, each below
// levels.
ThresholdMatrix fixedMatrix(int width, int height, int levels, std::initializer_list<int32_t> values) {
    return ThresholdMatrix{width, height, levels, std::vector<int32_t>(values)};
}

// The red channel of the blue-noise image, divided by 4: 64 levels.
ThresholdMatrix blueNoiseMatrix(const Image& noise) {
    // The caller has already checked that the image is RGBA8. p[i * 4] is each pixel's red byte,
    // and dividing by 4 maps 0..255 onto 0..63.
    ThresholdMatrix m{noise.width, noise.height, 64, {}};
    const size_t count = size_t(noise.width) * size_t(noise.height);
    m.values.resize(count);
    const uint8_t* p = static_cast<const uint8_t*>(noise.data);
    for (size_t i = 0; i < count; ++i) m.values[i] = p[i * 4] / 4;
    return m;
}

}  // namespace

// An empty span is how the callers tell that a mode is not error diffusion.
std::span<const KernelTap> kernelFor(DitherMode mode) {
    switch (mode) {
        case DitherMode::FloydSteinberg: return floydSteinberg;
        case DitherMode::Atkinson: return atkinson;
        case DitherMode::SierraLite: return sierraLite;
        case DitherMode::Stucki: return stucki;
        case DitherMode::Burkes: return burkes;
        case DitherMode::Jarvis: return jarvis;
        default: return {};
    }
}

// Starts from a 1x1 matrix and doubles it until it is at least n wide. Each new cell is 4 x its
// parent cell plus a quadrant offset from {{0, 2}, {3, 1}}. One step gives {0, 2, 3, 1}; the next
// gives a first row of 0, 8, 2, 10. When n is not a power of two, the result is the next power of
// two wide; n <= 1 gives the 1x1 matrix with one level.
ThresholdMatrix bayerMatrix(int n) {
    ThresholdMatrix m{1, 1, 1, {0}};
    while (m.width < n) {
        const int d = m.width;
        ThresholdMatrix next{2 * d, 2 * d, 4 * d * d, std::vector<int32_t>(size_t(4 * d * d))};
        static constexpr int32_t base[2][2] = {{0, 2}, {3, 1}};
        for (int y = 0; y < 2 * d; ++y)
            for (int x = 0; x < 2 * d; ++x)
                next.values[size_t(y * 2 * d + x)] = 4 * m.values[size_t((y % d) * d + x % d)] + base[y / d][x / d];
        m = std::move(next);
    }
    return m;
}

// Bayer 8x8 also serves Knoll, and Blue Noise when it has no noise image.
ThresholdMatrix patternMatrix(DitherMode mode) {
    switch (mode) {
        case DitherMode::Bayer2: return bayerMatrix(2);
        case DitherMode::Bayer4: return bayerMatrix(4);
        case DitherMode::Bayer8:
        case DitherMode::BlueNoise:
        case DitherMode::Knoll: return bayerMatrix(8);
        case DitherMode::Ps1:
            // The console's dither offsets -4..+3, shifted by 4.
            return fixedMatrix(4, 4, 8, {0, 4, 1, 5, 6, 2, 7, 3, 1, 5, 0, 4, 7, 3, 6, 2});
        case DitherMode::ClusteredDot:
            // Each of 0..63 appears once. The lowest thresholds sit at (x 1, y 1) and (5, 5) and
            // the highest at (6, 2) and (2, 6), so thresholds grow outward from two centres.
            return fixedMatrix(8, 8, 64, {24, 10, 12, 26, 35, 47, 49, 37, 8,  0,  2,  14, 45, 59, 61, 51,
                                          22, 6,  4,  16, 43, 57, 63, 53, 30, 20, 18, 28, 33, 41, 55, 39,
                                          34, 46, 48, 36, 25, 11, 13, 27, 44, 58, 60, 50, 9,  1,  3,  15,
                                          42, 56, 62, 52, 23, 7,  5,  17, 32, 40, 54, 38, 31, 21, 19, 29});
        // Two levels in a 2x2 checkerboard.
        case DitherMode::Checker: return fixedMatrix(2, 2, 2, {0, 1, 1, 0});
        // One column, four rows: the threshold depends only on the row, in the order 0, 2, 1, 3.
        case DitherMode::Lines: return fixedMatrix(1, 4, 4, {0, 2, 1, 3});
        default: return {};
    }
}

// Values of 1 or more, and NaN, leave every weight at 1, so no table is built.
bool usesToneWeights(float shadows, float highlights) { return shadows < 1.0f || highlights < 1.0f; }

// Rises linearly from shadows at index 0 to 1 at index 128, then falls to highlights at 255. With
// shadows 0.5, w[0] = 0.5 and w[64] = 0.75. With highlights 0.5, w[128] = 1 and w[255] = 0.5.
std::array<float, 256> toneWeights(float shadows, float highlights) {
    std::array<float, 256> w{};
    for (int v = 0; v < 256; ++v)
        w[size_t(v)] = v < 128 ? shadows + (float(v) / 128.0f) * (1.0f - shadows)
                               : highlights + (float(255 - v) / 127.0f) * (1.0f - highlights);
    return w;
}

// Without tile safe, each cell is repeated p times: p = 2 and d = 4 give 0, 0, 1, 1, 2, 2, 3, 3,
// 0, and so on. With tile safe, the period d x p is fitted to the axis. The length is rounded half
// up to a multiple of the period, with one period at least, and each position i is scaled by that
// multiple over the length. For length 10 and d = 4, p = 1, the multiple is 12, position 9 maps to
// 10 % 4 = 2, and the pattern repeats exactly three times.
std::vector<int32_t> axisMap(int length, int matrixSize, int patternScale, bool tileSafe) {
    // A negative length gives an empty map, and the loops below then do not run.
    std::vector<int32_t> map(size_t(std::max(length, 0)));
    const int64_t p = std::max(1, patternScale);
    const int64_t d = std::max(1, matrixSize);
    if (!tileSafe) {
        for (int i = 0; i < length; ++i) map[size_t(i)] = int32_t((i / p) % d);
        return map;
    }
    const int64_t period = d * p;
    const int64_t n = length;
    const int64_t half = period / 2 + n;
    const int64_t stretched = std::max(period, half - half % period);
    for (int i = 0; i < length; ++i) map[size_t(i)] = int32_t(((int64_t(i) * stretched / n) / p) % d);
    return map;
}

// The slot count is the pixel count rounded up to a power of two, kept within 256..65536. The
// shift keeps the top log2(size) bits of the 32-bit multiplicative hash as the slot index; for
// example, 1000 pixels give 1024 slots and a shift of 22.
NearestCache::NearestCache(const PaletteMatcher& matcher, size_t pixels) : matcher_(matcher) {
    const size_t size = std::clamp<size_t>(std::bit_ceil(std::max<size_t>(pixels, 1)), 256, 65536);
    slots_.assign(size, 0);
    shift_ = 32 - std::countr_zero(size);
}

}  // namespace Dither

// Runs over the whole image on the calling thread. It remembers the last RGB it looked up, so a
// run of equal colours costs one nearest() call. Transparent pixels are skipped and do not disturb
// the remembered colour.
void mapToNearestColors(Image& image, const PaletteMatcher& matcher) {
    if (!isValidRgba8(image) || matcher.colors().empty()) return;
    const Color* palette = matcher.colors().data();
    uint8_t* px = static_cast<uint8_t*>(image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    // No byte equals -1, so the first opaque pixel always triggers a lookup.
    int lastR = -1, lastG = -1, lastB = -1, lastIndex = 0;
    for (size_t i = 0; i < count; ++i, px += 4) {
        if (px[3] == 0) continue;
        if (px[0] != lastR || px[1] != lastG || px[2] != lastB) {
            lastR = px[0];
            lastG = px[1];
            lastB = px[2];
            lastIndex = matcher.nearest(lastR, lastG, lastB);
        }
        const Color& c = palette[lastIndex];
        px[0] = c.r;
        px[1] = c.g;
        px[2] = c.b;
    }
}

namespace {

// One row of mapToNearestColors.
void mapRowToNearest(uint8_t* px, int width, const PaletteMatcher& matcher) {
    // mapToNearestColors takes a non-const Image, so the row bytes are wrapped in an image view
    // and copied into a modifiable one.
    const Image row{px, width, 1, 1, PixelFormat::Rgba8};
    Image view = row;
    mapToNearestColors(view, matcher);
}

}  // namespace

// Only error-diffusion modes with tile safe fail to stream; tile-safe pattern modes still do.
bool RowDither::streams(DitherMode mode, const DitherOptions& options) {
    return !(options.tileSafe && !Dither::kernelFor(mode).empty());
}

RowDither::RowDither(const PaletteMatcher& matcher, DitherMode mode, float strength, const DitherOptions& options,
                     const Image* blueNoise, int width, int height)
    : matcher_(matcher), width_(width) {
    // Returning here leaves Kind::Nothing, so row() changes nothing; these are the cases in which
    // applyDither returns at once.
    if (width < 1 || height < 1 || matcher.colors().empty() || mode == DitherMode::None) return;
    // Written negated so that a NaN strength also falls back to plain nearest-colour mapping.
    if (!(strength > 0.0f)) {
        kind_ = Kind::Nearest;
        return;
    }
    const std::span<const Dither::KernelTap> kernel = Dither::kernelFor(mode);
    // Blue noise without its image dithers exactly as Bayer 8x8.
    const bool useBlueNoise = mode == DitherMode::BlueNoise && blueNoise && isValidRgba8(*blueNoise);
    // A mode with neither a kernel nor a matrix is unknown, and it is left undithered.
    if (kernel.empty() && !useBlueNoise && Dither::patternMatrix(mode).values.empty()) return;
    // Candidate lists hold 16-bit palette indices.
    if (matcher.colors().size() > 65536) {
        kind_ = Kind::Nearest;
        return;
    }
    Dither::ToneTable tone = nullptr;
    // The table is held in the object and the engine keeps a pointer to it. RowDither's copy is
    // deleted and its destructor is user-declared, so no move is generated either, and the pointer
    // stays valid for the object's life.
    if (Dither::usesToneWeights(options.shadows, options.highlights)) {
        toneTable_ = Dither::toneWeights(options.shadows, options.highlights);
        tone = &toneTable_;
    }
    const Dither::InputRefs inputs{matcher, strength, options, tone};
    if (!kernel.empty()) {
        // The engine gets the row width and the total pixel count; the count sizes its
        // NearestCache.
        diffusion_ = std::make_unique<Dither::ErrorDiffusion>(inputs, kernel, width, size_t(width) * size_t(height));
        kind_ = Kind::Diffusion;
    } else {
        const Dither::ThresholdMatrix matrix =
            useBlueNoise ? Dither::blueNoiseMatrix(*blueNoise) : Dither::patternMatrix(mode);
        // Only Knoll asks the pattern engine for linear-light candidate lists.
        pattern_ = std::make_unique<Dither::PatternDither>(inputs, matrix, mode == DitherMode::Knoll, width, height);
        kind_ = Kind::Pattern;
    }
}

RowDither::~RowDither() = default;

// The choice made by the constructor decides every row; a row never changes it.
void RowDither::row(uint8_t* pixels, int y) {
    switch (kind_) {
        case Kind::Nothing: break;
        case Kind::Nearest: mapRowToNearest(pixels, width_, matcher_); break;
        // Rows come in order from the first, so the row number is also the count so far.
        case Kind::Diffusion: diffusion_->run(pixels, y, uint64_t(y)); break;
        case Kind::Pattern: pattern_->run(pixels, y); break;
    }
}

void applyDither(Image& image, const PaletteMatcher& matcher, DitherMode mode, float strength, const DitherOptions& options,
                 const Image* blueNoise) {
    // The same early outs as RowDither's constructor, so both paths leave such images untouched.
    if (!isValidRgba8(image) || matcher.colors().empty() || mode == DitherMode::None) return;
    try {
        // Tile-safe error diffusion needs the whole image, so it bypasses RowDither.
        if (!RowDither::streams(mode, options)) {
            Dither::ToneTable tone = nullptr;
            // The table is a local so that it outlives the diffuseErrors call that is given a
            // pointer to it.
            std::array<float, 256> toneTable{};
            if (Dither::usesToneWeights(options.shadows, options.highlights)) {
                toneTable = Dither::toneWeights(options.shadows, options.highlights);
                tone = &toneTable;
            }
            // The same fallbacks, in the same order of effect, as RowDither's constructor.
            if (!(strength > 0.0f) || matcher.colors().size() > 65536) {
                mapToNearestColors(image, matcher);
                return;
            }
            Dither::diffuseErrors(image, Dither::InputRefs{matcher, strength, options, tone}, Dither::kernelFor(mode));
            return;
        }
        // The streaming path is driven here row by row from the top, exactly as a caller that
        // streams rows would drive it, so both give the same pixels.
        RowDither rows(matcher, mode, strength, options, blueNoise, image.width, image.height);
        uint8_t* pixels = static_cast<uint8_t*>(image.data);
        // Rows are tightly packed at width x 4 bytes.
        for (int y = 0; y < image.height; ++y) rows.row(pixels + size_t(y) * size_t(image.width) * 4, y);
    } catch (const std::bad_alloc&) {
        // Pixels already dithered are palette colours and stay as they are.
        mapToNearestColors(image, matcher);
    }
}
