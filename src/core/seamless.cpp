/*
 * Makes an RGBA8 image tile by changing pixels near its borders, along X, Y or both. Blend fades
 * each border band towards the pixels half the image away, so the wrap seam shows content that was
 * contiguous. Balance measures the colour gap between opposite edge pixels, splits it into detail
 * levels of growing width, and spreads each inwards with fading weights. Both work through
 * parallelRows and read source pixels from copies.
 */
#include "core/seamless.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "core/image_records.h"
#include "core/parallel_rows.h"

namespace {

// Weight per position along an axis of `length`: 0 at the edges rising to 256
// (unchanged) at distance `band`.
std::vector<int32_t> blendWeights(int length, int band) {
    // Length 10 with band 2 gives 0, 128, six times 256, 128, 0; blendBand keeps band at least 1.
    std::vector<int32_t> weights(size_t(length), 256);
    for (int i = 0; i < length; ++i) {
        const int d = std::min(i, length - 1 - i);
        if (d < band) weights[size_t(i)] = d * 256 / band;
    }
    return weights;
}

int blendBand(int length, int percent) {
    // The band stays between 1 and half the length, so the two bands never overlap: width 64 at
    // 25% gives 16.
    const int p = std::clamp(percent, 1, 50);
    return std::clamp(length * p / 100, 1, length / 2);
}

void blendX(Image& image, int percent) {
    const int width = image.width;
    const int band = blendBand(width, percent);
    const std::vector<int32_t> weights = blendWeights(width, band);
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    parallelRows(image.height, int64_t(image.height) * band * 2, [&](int first, int last) {
        std::vector<uint8_t> copy(rowBytes);
        for (int y = first; y < last; ++y) {
            uint8_t* row = pixels + size_t(y) * rowBytes;
            std::memcpy(copy.data(), row, rowBytes);
            auto blendAt = [&](int i) {
                // At the edge the weight is 0, so for width 8 column 0 takes column 4 and column 7
                // takes column 3, former neighbours. Reads use the row copy because a partner may
                // itself lie in a band.
                const int partner = (i + width / 2) % width;
                Seamless::blendPixel(&copy[size_t(i) * 4], &copy[size_t(partner) * 4], weights[size_t(i)],
                                     row + size_t(i) * 4);
            };
            for (int i = 0; i < band; ++i) blendAt(i);
            for (int i = width - band; i < width; ++i) blendAt(i);
        }
    });
}

void blendY(Image& image, int percent) {
    const int width = image.width;
    const int height = image.height;
    const int band = blendBand(height, percent);
    const std::vector<int32_t> weights = blendWeights(height, band);
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    // The whole image is copied because a band row's partner may be another band row being
    // rewritten by another worker.
    const std::vector<uint8_t> copy(pixels, pixels + rowBytes * size_t(height));
    // Only the band rows change: the first `band` and the last `band`.
    parallelRows(band * 2, int64_t(band) * width * 2, [&](int first, int last) {
        for (int k = first; k < last; ++k) {
            // The upper half of k maps to the last band rows: with height 10 and band 2, k 2 and 3
            // become rows 8 and 9.
            const int y = k < band ? k : height - 2 * band + k;
            const uint8_t* own = copy.data() + size_t(y) * rowBytes;
            const uint8_t* other = copy.data() + size_t((y + height / 2) % height) * rowBytes;
            uint8_t* row = pixels + size_t(y) * rowBytes;
            for (int x = 0; x < width; ++x)
                Seamless::blendPixel(own + size_t(x) * 4, other + size_t(x) * 4, weights[size_t(y)], row + size_t(x) * 4);
        }
    });
}

// Adds the correction to R, G and B of every pixel of the row with alpha other
// than 0.
void correctRow(uint8_t* row, const float* correction, int width) {
    for (int x = 0; x < width; ++x) {
        uint8_t* p = row + size_t(x) * 4;
        if (p[3] == 0) continue;
        for (int c = 0; c < 3; ++c) {
            const float v = std::clamp(float(p[c]) + correction[size_t(x) * 3 + size_t(c)], 0.0f, 255.0f);
            p[c] = uint8_t(int(v + 0.5f));
        }
    }
}

// Per-channel difference b - a of two pixels, zero unless both are visible.
void edgeDifference(const uint8_t* a, const uint8_t* b, float* out) {
    const bool visible = a[3] != 0 && b[3] != 0;
    for (int c = 0; c < 3; ++c) out[c] = visible ? float(b[c]) - float(a[c]) : 0.0f;
}

void balanceX(Image& image) {
    const int width = image.width;
    const int height = image.height;
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    std::vector<float> differences(size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t(y) * rowBytes;
        edgeDifference(row, row + size_t(width - 1) * 4, &differences[size_t(y) * 3]);
    }
    const std::vector<Seamless::BalanceLevel> levels = Seamless::buildBalanceLevels(differences, height, width);
    parallelRows(height, int64_t(width) * height, [&](int first, int last) {
        std::vector<float> correction(size_t(width) * 3);
        for (int y = first; y < last; ++y) {
            std::fill(correction.begin(), correction.end(), 0.0f);
            // Each level adds w times its gap to column i and subtracts it from the mirrored
            // column. At i = 0 every weight is 0.5 and the levels add up to the full gap, so a
            // left 100 and a right 140 both become 120.
            for (const Seamless::BalanceLevel& level : levels) {
                const float* v = &level.values[size_t(y) * 3];
                for (int i = 0; i < level.size; ++i) {
                    const float w = level.weights[size_t(i)];
                    float* near = &correction[size_t(i) * 3];
                    float* far = &correction[size_t(width - 1 - i) * 3];
                    for (int c = 0; c < 3; ++c) {
                        near[c] += w * v[c];
                        far[c] -= w * v[c];
                    }
                }
            }
            correctRow(pixels + size_t(y) * rowBytes, correction.data(), width);
        }
    });
}

void balanceY(Image& image) {
    const int width = image.width;
    const int height = image.height;
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    std::vector<float> differences(size_t(width) * 3);
    const uint8_t* top = pixels;
    const uint8_t* bottom = pixels + size_t(height - 1) * rowBytes;
    for (int x = 0; x < width; ++x) edgeDifference(top + size_t(x) * 4, bottom + size_t(x) * 4, &differences[size_t(x) * 3]);
    const std::vector<Seamless::BalanceLevel> levels = Seamless::buildBalanceLevels(differences, width, height);
    parallelRows(height, int64_t(width) * height, [&](int first, int last) {
        std::vector<float> correction(size_t(width) * 3);
        for (int y = first; y < last; ++y) {
            std::fill(correction.begin(), correction.end(), 0.0f);
            // Each level's weight at y minus its weight at the mirrored row: top rows gain, bottom
            // rows lose, and rows out of every level's reach are skipped unwritten.
            bool touched = false;
            for (const Seamless::BalanceLevel& level : levels) {
                const int mirrored = height - 1 - y;
                const float f = (y < level.size ? level.weights[size_t(y)] : 0.0f) -
                                (mirrored < level.size ? level.weights[size_t(mirrored)] : 0.0f);
                if (f == 0.0f) continue;
                touched = true;
                for (size_t i = 0; i < correction.size(); ++i) correction[i] += f * level.values[i];
            }
            if (touched) correctRow(pixels + size_t(y) * rowBytes, correction.data(), width);
        }
    });
}

}  // namespace

namespace Seamless {

void blendPixel(const uint8_t* own, const uint8_t* other, int a, uint8_t* out) {
    // Both opaque: a plain fixed-point mix where a = 256 keeps own and 0 takes other.
    if (own[3] == 255 && other[3] == 255) {
        for (int c = 0; c < 3; ++c) out[c] = uint8_t((own[c] * a + other[c] * (256 - a) + 128) >> 8);
        out[3] = 255;
        return;
    }
    // Colours are weighted by alpha as well, so a transparent partner lends no colour: a = 128,
    // own alpha 255, other alpha 0 gives alpha 128 with own's colour.
    const int wa = a * own[3];
    const int wb = (256 - a) * other[3];
    const int s = wa + wb;
    // Both weights 0: own colour, fully transparent, no division.
    if (s == 0) {
        for (int c = 0; c < 3; ++c) out[c] = own[c];
        out[3] = 0;
        return;
    }
    for (int c = 0; c < 3; ++c) out[c] = uint8_t((own[c] * wa + other[c] * wb + s / 2) / s);
    out[3] = uint8_t((s + 128) >> 8);
}

std::vector<float> circularBoxMean(const std::vector<float>& samples, int count, int radius) {
    std::vector<float> out(size_t(count) * 3);
    if (count < 1) return out;
    // The cap keeps the window within count, so no sample is summed twice: count 5 with radius 4
    // uses r = 2. Indices wrap.
    const int r = std::min((count - 1) / 2, radius);
    const double span = 2.0 * r + 1.0;
    auto at = [&](int i, int c) { return double(samples[size_t(((i % count) + count) % count) * 3 + size_t(c)]); };
    double sum[3] = {};
    for (int i = -r; i <= r; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += at(i, c);
    for (int x = 0; x < count; ++x) {
        for (int c = 0; c < 3; ++c) {
            out[size_t(x) * 3 + size_t(c)] = float(sum[c] / span);
            sum[c] += at(x + r + 1, c) - at(x - r, c);
        }
    }
    return out;
}

std::vector<BalanceLevel> buildBalanceLevels(const std::vector<float>& differences, int count, int span) {
    // Weights 0.5 (1 - i/size)^2: size 4 gives 0.5, 0.281, 0.125, 0.031.
    auto levelOf = [](int size, std::vector<float> values) {
        BalanceLevel level;
        level.size = size;
        level.values = std::move(values);
        level.weights.resize(size_t(size));
        for (int i = 0; i < size; ++i) {
            const float t = 1.0f - float(i) / float(size);
            level.weights[size_t(i)] = 0.5f * t * t;
        }
        return level;
    };
    const int widest = std::max(1, span / 2);
    std::vector<BalanceLevel> levels;
    std::vector<float> current = differences;
    // Each level keeps what smoothing twice at radius g/2 removes, and the smoothed rest goes on.
    // Span 64 with count 100 gives sizes 2, 4, 8, 16 and a final 32; the levels add back to the
    // input.
    for (int g = 2; g < widest && g < count; g *= 2) {
        const std::vector<float> once = circularBoxMean(current, count, g / 2);
        std::vector<float> twice = circularBoxMean(once, count, g / 2);
        std::vector<float> detail(current.size());
        for (size_t i = 0; i < current.size(); ++i) detail[i] = current[i] - twice[i];
        levels.push_back(levelOf(g, std::move(detail)));
        current = std::move(twice);
    }
    levels.push_back(levelOf(widest, std::move(current)));
    return levels;
}

}  // namespace Seamless

void makeSeamless(Image& image, SeamlessMode mode, int32_t percent, SeamlessAxis axis) {
    if (mode == SeamlessMode::Off || !isValidRgba8(image)) return;
    // An axis under two pixels is left alone; Balance ignores percent.
    const bool doX = axis != SeamlessAxis::Y && image.width >= 2;
    const bool doY = axis != SeamlessAxis::X && image.height >= 2;
    try {
        if (mode == SeamlessMode::Blend) {
            if (doX) blendX(image, percent);
            if (doY) blendY(image, percent);
        } else {
            if (doX) balanceX(image);
            if (doY) balanceY(image);
        }
    } catch (const std::exception&) {
        // Out of memory or a worker failed: keep what is done.
    }
}
