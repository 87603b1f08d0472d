/*
 * blurImage premultiplies the image into one 16-bit buffer and runs three horizontal box passes
 * per row into a second buffer. It then runs three vertical passes that alternate between the two
 * buffers, and unpremultiplies the result back into the image. Each pass keeps a running window
 * sum, so its cost per sample does not grow with the radius. Neighbours are read through an index
 * map built once per axis, which turns edge handling into a lookup. Rows are split across threads
 * with parallelRows; applyBlur and applyPreSharpen wrap blurImage.
 */
#include "core/blur.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "core/image_records.h"
#include "core/parallel_rows.h"

namespace {

constexpr float maxSigma = 32768.0f;

// Source index of every position -(radius + 1) .. count + radius of a line,
// stored at position + radius + 1.
std::vector<int> buildIndexMap(int count, int radius, bool wrap) {
    // One entry per position -(radius + 1) .. count + radius; for count 5 and radius 1, position
    // -1 maps to 4 when wrapping and to 0 otherwise.
    std::vector<int> map(size_t(count) + 2 * size_t(radius) + 2);
    for (size_t i = 0; i < map.size(); ++i) {
        const int64_t pos = int64_t(i) - radius - 1;
        map[i] = wrap ? int(((pos % count) + count) % count) : int(std::clamp<int64_t>(pos, 0, count - 1));
    }
    return map;
}

// Window sums fit 32 bits while (2l + 1) * 65025 stays below 2^31; 32-bit
// sums let the compiler vectorise the passes.
constexpr int maxRadiusFor32BitSums = 16511;

template <int Channels, typename Sum>
inline void passSample(const uint16_t* before, const uint16_t* leaving, const uint16_t* after, uint16_t* out,
                       Sum* sum, const Blur::Kernel& k) {
    for (int c = 0; c < Channels; ++c) {
        // Weights the window sum over j - l .. j + l and the two samples at distance l + 1, and
        // rounds. It then slides the window one step by adding j + l + 1 and dropping j - l.
        out[c] = uint16_t(int((float(int(before[c]) + int(after[c])) * k.outerWeight + float(sum[c])) * k.scale + 0.5f));
        sum[c] += int(after[c]) - int(leaving[c]);
    }
}

template <int Channels, typename Sum>
void passInterleaved(const uint16_t* in, uint16_t* out, int count, const int* map, const Blur::Kernel& k) {
    const int l = k.innerRadius;
    Sum sum[Channels] = {};
    // Primes the sum with positions -l .. l, the window of output 0.
    for (int i = 0; i <= 2 * l; ++i) {
        const uint16_t* s = in + size_t(map[i + 1]) * Channels;
        for (int c = 0; c < Channels; ++c) sum[c] += s[c];
    }
    // Positions whose whole window lies inside the line skip the index map.
    const int interiorFirst = std::min(l + 1, count);
    const int interiorLast = std::max(interiorFirst, count - l - 1);
    auto mapped = [&](int j) {
        passSample<Channels>(in + size_t(map[j]) * Channels,              // j - l - 1
                             in + size_t(map[j + 1]) * Channels,          // j - l
                             in + size_t(map[j + 2 * l + 2]) * Channels,  // j + l + 1
                             out + size_t(j) * Channels, sum, k);
    };
    for (int j = 0; j < interiorFirst; ++j) mapped(j);
    for (int j = interiorFirst; j < interiorLast; ++j) {
        const uint16_t* before = in + size_t(j - l - 1) * Channels;
        passSample<Channels>(before, before + Channels, before + size_t(2 * l + 2) * Channels, out + size_t(j) * Channels,
                             sum, k);
    }
    for (int j = interiorLast; j < count; ++j) mapped(j);
}

// One vertical pass for output rows [first, last): a running sum per column
// and channel moves down one row at a time.
template <typename Sum>
void passColumns(const uint16_t* in, uint16_t* out, int width, int first, int last, const int* rowMap,
                 const Blur::Kernel& k) {
    const int l = k.innerRadius;
    const size_t rowValues = size_t(width) * 4;
    std::vector<Sum> sum(rowValues, 0);
    // Each band primes its own sums from rows first - l .. first + l, so bands need nothing from
    // one another.
    for (int i = first; i <= first + 2 * l; ++i) {
        const uint16_t* s = in + size_t(rowMap[i + 1]) * rowValues;
        for (size_t v = 0; v < rowValues; ++v) sum[v] += s[v];
    }
    for (int y = first; y < last; ++y) {
        const uint16_t* before = in + size_t(rowMap[y]) * rowValues;
        const uint16_t* leaving = in + size_t(rowMap[y + 1]) * rowValues;
        const uint16_t* after = in + size_t(rowMap[y + 2 * l + 2]) * rowValues;
        uint16_t* o = out + size_t(y) * rowValues;
        for (size_t v = 0; v < rowValues; ++v) {
            o[v] = uint16_t(int((float(int(before[v]) + int(after[v])) * k.outerWeight + float(sum[v])) * k.scale + 0.5f));
            sum[v] += int(after[v]) - int(leaving[v]);
        }
    }
}

}  // namespace

namespace Blur {

Kernel kernelFor(float sigma) {
    const float f = sigma * sigma / 3.0f;
    // f is a third of sigma squared, the variance each of the three passes must carry. For sigma
    // 3, f is 3 and l is 2; outerWeight is 15/36, about 0.417, and scale is about 0.171, so the
    // weights 5 + 2 * 0.417 sum to 1 after scaling.
    const int l = int(std::floor(std::sqrt(12.0f * f + 1.0f) * 0.5f - 0.5f));
    const float lf = float(l);
    Kernel k;
    k.innerRadius = l;
    k.outerWeight = ((lf + 1.0f) * lf - 3.0f * f) * (2.0f * lf + 1.0f) / ((f - (lf + 1.0f) * (lf + 1.0f)) * 6.0f);
    k.scale = 1.0f / (2.0f * k.outerWeight + 2.0f * lf + 1.0f);
    return k;
}

void passLine(const uint16_t* in, uint16_t* out, int count, const Kernel& kernel, bool wrap) {
    if (count < 1) return;
    const std::vector<int> map = buildIndexMap(count, kernel.innerRadius, wrap);
    // Radii at or above maxRadiusFor32BitSums use 64-bit window sums.
    if (kernel.innerRadius < maxRadiusFor32BitSums) passInterleaved<1, int32_t>(in, out, count, map.data(), kernel);
    else passInterleaved<1, int64_t>(in, out, count, map.data(), kernel);
}

}  // namespace Blur

void blurImage(Image& image, float sigma, bool wrap) {
    if (!isValidRgba8(image) || !std::isfinite(sigma)) return;
    // The sign of sigma is ignored.
    const Blur::Kernel kernel = Blur::kernelFor(std::min(std::fabs(sigma), maxSigma));
    const int width = image.width;
    const int height = image.height;
    const int64_t pixels = int64_t(width) * height;
    const size_t rowValues = size_t(width) * 4;
    const size_t values = rowValues * size_t(height);
    // Premultiplied colour: R*A, G*A, B*A, A*255, each at most 65025.
    std::unique_ptr<uint16_t[]> a(new uint16_t[values]);
    // Two full buffers are enough: passes alternate between them, and the image itself is only
    // written at the end.
    std::unique_ptr<uint16_t[]> b(new uint16_t[values]);
    const std::vector<int> columnMap = buildIndexMap(width, kernel.innerRadius, wrap);
    const std::vector<int> rowMap = buildIndexMap(height, kernel.innerRadius, wrap);
    uint8_t* pixelsOut = static_cast<uint8_t*>(image.data);
    const uint8_t* pixelsIn = pixelsOut;

    parallelRows(height, pixels, [&](int first, int last) {
        for (size_t i = size_t(first) * rowValues; i < size_t(last) * rowValues; i += 4) {
            const uint16_t alpha = pixelsIn[i + 3];
            // Each product fits 16 bits, at most 255 * 255 = 65025; colour 200 at alpha 128 stores
            // 25600.
            a[i] = uint16_t(pixelsIn[i] * alpha);
            a[i + 1] = uint16_t(pixelsIn[i + 1] * alpha);
            a[i + 2] = uint16_t(pixelsIn[i + 2] * alpha);
            a[i + 3] = uint16_t(alpha * 255);
        }
    });

    const bool narrow = kernel.innerRadius < maxRadiusFor32BitSums;
    parallelRows(height, pixels, [&](int first, int last) {
        // Per-band scratch lines carry a row through its three horizontal passes, a to lineA to
        // lineB to b.
        std::vector<uint16_t> lineA(rowValues), lineB(rowValues);
        auto pass = narrow ? passInterleaved<4, int32_t> : passInterleaved<4, int64_t>;
        for (int y = first; y < last; ++y) {
            const size_t offset = size_t(y) * rowValues;
            pass(a.get() + offset, lineA.data(), width, columnMap.data(), kernel);
            pass(lineA.data(), lineB.data(), width, columnMap.data(), kernel);
            pass(lineB.data(), b.get() + offset, width, columnMap.data(), kernel);
        }
    });

    // The vertical passes go b to a, a to b, b to a, so the result ends in a. A pass reads rows of
    // the whole source through rowMap, so its source and target are always different buffers.
    const uint16_t* sources[3] = {b.get(), a.get(), b.get()};
    uint16_t* targets[3] = {a.get(), b.get(), a.get()};
    for (int pass = 0; pass < 3; ++pass) {
        parallelRows(height, pixels, [&](int first, int last) {
            if (narrow) passColumns<int32_t>(sources[pass], targets[pass], width, first, last, rowMap.data(), kernel);
            else passColumns<int64_t>(sources[pass], targets[pass], width, first, last, rowMap.data(), kernel);
        });
    }

    parallelRows(height, pixels, [&](int first, int last) {
        for (size_t i = size_t(first) * rowValues; i < size_t(last) * rowValues; i += 4) {
            const uint32_t alpha16 = a[i + 3];
            // Nothing covered this pixel: it becomes transparent black instead of dividing by 0.
            if (alpha16 == 0) {
                pixelsOut[i] = pixelsOut[i + 1] = pixelsOut[i + 2] = pixelsOut[i + 3] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                pixelsOut[i + size_t(c)] = uint8_t(std::min<uint32_t>(255, (a[i + size_t(c)] * 255u + alpha16 / 2) / alpha16));
            // Rounds alpha16 back to 0..255; 32640 gives 128.
            pixelsOut[i + 3] = uint8_t(std::min<uint32_t>(255, (alpha16 + 127) / 255));
        }
    });
}

void applyBlur(Image& image, float blurRadius, bool wrap) {
    if (!(blurRadius > 0.0f)) return;
    try {
        blurImage(image, 0.6f * blurRadius, wrap);
    } catch (const std::exception&) {
        // Out of memory or a worker failed: the image is still the input.
    }
}

void applyPreSharpen(Image& image, float amount, float radius, bool wrap) {
    if (!(amount > 0.0f) || !(radius > 0.0f) || !std::isfinite(amount)) return;
    if (!isValidRgba8(image)) return;
    OwnedImage blurred(ImageOps::copy(image));
    // A failed copy leaves the image as it was.
    if (blurred.image.data == nullptr) return;
    try {
        blurImage(blurred.image, radius, wrap);
    } catch (const std::exception&) {
        return;
    }
    uint8_t* p = static_cast<uint8_t*>(image.data);
    const uint8_t* soft = static_cast<const uint8_t*>(blurred.image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < count; ++i, p += 4, soft += 4) {
        // Transparent pixels keep their colour.
        if (p[3] == 0) continue;
        for (int c = 0; c < 3; ++c) {
            const float v = float(p[c]);
            // Pushes away from the blurred value: v 100, soft 80 and amount 0.5 give 110.
            const float sharpened = std::round((v - float(soft[c])) * amount + v);
            p[c] = uint8_t(std::clamp(sharpened, 0.0f, 255.0f));
        }
    }
}
