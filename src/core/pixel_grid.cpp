/*
 * Detects whether an image is drawn on a regular grid of uniform cells, and finds the cell size
 * and offset. Edge strengths between neighbouring pixels that reach an adaptive threshold are
 * summed into per-column and per-row profiles. findProfilePeriod folds each profile to find a
 * period and phase, and an axis without edges may borrow the other axis's grid. The grid is
 * accepted only when its cells are clearly more uniform than the same cells shifted by half a
 * cell. 8 × 8 grids at offset 0 must also show strong lines.
 */
#include "core/pixel_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/image_records.h"

namespace {

// Images narrower or shorter than this are never examined.
constexpr int minSide = 6;
constexpr int32_t maxPeriod = 32;
constexpr int32_t minThreshold = 18;
constexpr float edgeCap = 128.0f;
constexpr float minPeriodStrength = 0.4f;
constexpr double maxAlignedRatio = 0.92;
constexpr double minLineStrength = 18.0;

inline const uint8_t* pixelAt(const uint8_t* pixels, int width, int x, int y) {
    return pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
}

// Nearest integer, halves away from zero.
inline int64_t roundHalfAway(double v) { return int64_t(std::llround(v)); }

// Remainder in 0..m-1 even for negative v; for example -3 mod 5 gives 2.
inline int32_t positiveMod(int64_t v, int32_t m) {
    const int64_t r = v % m;
    return int32_t(r < 0 ? r + m : r);
}

}  // namespace

namespace PixelGrid {

// Alpha of 128 or more counts as opaque. Two transparent pixels give 0, one of each gives 255, and
// two opaque pixels give the sum of absolute RGB differences, 0..765.
int edgeStrength(const uint8_t* p, const uint8_t* q) {
    const bool pOpaque = p[3] >= 128;
    const bool qOpaque = q[3] >= 128;
    if (!pOpaque && !qOpaque) return 0;
    if (pOpaque != qOpaque) return 255;
    return std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) + std::abs(int(p[2]) - int(q[2]));
}

// One sampled line in every ceil(pixels / 1,000,000); for example, 2.5 megapixels gives 3 and
// exactly 1,000,000 gives 1.
int32_t samplingStride(int width, int height) {
    const int64_t pixels = int64_t(width) * int64_t(height);
    return int32_t(std::max<int64_t>(1, (pixels + 999999) / 1000000));
}

// Takes a histogram of horizontal edge strengths on every (3 × stride)-th row and finds the
// smallest strength j that at least a quarter of pairs do not exceed. It returns 4 × j, but at
// least 18; for example, a lower quartile of 10 gives 40. A one-pixel-wide image has no pairs and
// gets 18.
int32_t gridEdgeThreshold(const uint8_t* pixels, int width, int height, int32_t stride) {
    std::array<uint64_t, 766> histogram{};
    uint64_t pairs = 0;
    const int64_t rowStep = int64_t(std::max(1, stride)) * 3;
    for (int64_t y = 0; y < height; y += rowStep) {
        for (int x = 1; x < width; ++x) {
            ++histogram[size_t(edgeStrength(pixelAt(pixels, width, x - 1, int(y)), pixelAt(pixels, width, x, int(y))))];
            ++pairs;
        }
    }
    if (pairs == 0) return minThreshold;
    uint64_t atOrBelow = 0;
    int32_t quartile = 765;
    for (int32_t j = 0; j < 766; ++j) {
        atOrBelow += histogram[size_t(j)];
        if (4 * atOrBelow >= pairs) {
            quartile = j;
            break;
        }
    }
    return std::max(minThreshold, 4 * quartile);
}

// Folds the profile modulo each k from 2 to min(n/3, 32) and takes the first Fourier term of the
// folded bins. Its magnitude over the profile total is the strength (1 when all weight falls on
// one fold position) and its angle is the phase. Nothing is found when the total is not positive,
// when n < 6 leaves no k, or when the best strength is under 0.4. total is filled in every case.
ProfilePeriod findProfilePeriod(const std::vector<float>& profile) {
    ProfilePeriod result;
    const size_t n = profile.size();
    double totalSum = 0.0;
    for (float v : profile) totalSum += v;
    result.total = float(totalSum);
    if (n == 0 || !(totalSum > 0.0)) return result;

    const int32_t maxP = int32_t(std::min<size_t>(n / 3, size_t(maxPeriod)));
    std::array<float, maxPeriod + 1> strength{};
    std::array<float, maxPeriod + 1> phase{};
    std::array<double, maxPeriod> bins{};
    float best = 0.0f;
    for (int32_t k = 2; k <= maxP; ++k) {
        std::fill(bins.begin(), bins.end(), 0.0);
        for (size_t i = 0; i < n; ++i) bins[i % size_t(k)] += double(profile[i]);
        double c = 0.0;
        double s = 0.0;
        for (int32_t l = 0; l < k; ++l) {
            const double angle = 2.0 * M_PI * double(l) / double(k);
            c += bins[size_t(l)] * std::cos(angle);
            s += bins[size_t(l)] * std::sin(angle);
        }
        strength[size_t(k)] = float(std::sqrt(c * c + s * s) / totalSum);
        phase[size_t(k)] = float(std::atan2(s, c));
        best = std::max(best, strength[size_t(k)]);
    }
    if (best < minPeriodStrength) return result;

    // The largest period within 85% of the best: a grid of 4 also folds
    // perfectly at 2, and the coarser answer is the right one.
    const float threshold = std::max(0.85f * best, minPeriodStrength);
    int32_t chosen = 2;
    for (int32_t k = maxP; k >= 2; --k) {
        if (strength[size_t(k)] >= threshold) {
            chosen = k;
            break;
        }
    }

    // Turns the phase angle into a fold position. For example, with k = 4 and every edge at
    // position 3, the angle is -π/2, so f = 0.75, peak = 3 and offset = (4 - 1 - 3) mod 4 = 0.
    // peak can round up to k itself, which positiveMod folds back to 0.
    double f = double(phase[size_t(chosen)]) / (2.0 * M_PI);
    if (f < 0.0) f += 1.0;
    const int64_t peak = roundHalfAway(f * double(chosen));
    // A peak at fold position R is the boundary between columns R and R+1.
    result.offset = positiveMod(int64_t(chosen) - 1 - positiveMod(peak, chosen), chosen);
    result.period = chosen;
    result.score = strength[size_t(chosen)];

    // At least three profile entries must reach 10% of the largest, so one or two isolated strong
    // lines do not count as a grid.
    const float largest = *std::max_element(profile.begin(), profile.end());
    int strongEntries = 0;
    for (float v : profile)
        if (v >= 0.1f * largest) ++strongEntries;
    result.found = strongEntries >= 3;
    return result;
}

// Returns the mean absolute deviation, per opaque pixel, from each whole cell's integer-truncated
// mean colour; cells start at firstX, firstY and pixels with alpha below 128 are ignored. Rows of
// cells are skipped so roughly a megapixel's worth is read. For example, 4 × 4 cells on a 4000 ×
// 4000 image step 64 rows, every 16th cell row. It returns 0 for bad arguments or when no opaque
// pixel is counted.
double cellColorDeviation(const uint8_t* pixels, int width, int height, int32_t cellWidth, int32_t cellHeight,
                          int32_t firstX, int32_t firstY) {
    if (cellWidth < 1 || cellHeight < 1 || firstX < 0 || firstY < 0) return 0.0;
    const int64_t cells = std::max<int64_t>(1, height / cellHeight) * std::max<int64_t>(1, width / cellWidth);
    const int64_t perMegapixel = std::max<int64_t>(1, 1000000 / (int64_t(cellWidth) * cellHeight));
    const int64_t rowStep = int64_t(cellHeight) * std::max<int64_t>(1, cells / perMegapixel);

    double deviationSum = 0.0;
    uint64_t counted = 0;
    for (int64_t y0 = firstY; y0 + cellHeight <= height; y0 += rowStep) {
        for (int64_t x0 = firstX; x0 + cellWidth <= width; x0 += cellWidth) {
            uint64_t sum[3] = {0, 0, 0};
            uint64_t opaque = 0;
            for (int64_t y = y0; y < y0 + cellHeight; ++y) {
                for (int64_t x = x0; x < x0 + cellWidth; ++x) {
                    const uint8_t* p = pixelAt(pixels, width, int(x), int(y));
                    if (p[3] < 128) continue;
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++opaque;
                }
            }
            if (opaque == 0) continue;
            const int mean[3] = {int(sum[0] / opaque), int(sum[1] / opaque), int(sum[2] / opaque)};
            uint64_t deviation = 0;
            for (int64_t y = y0; y < y0 + cellHeight; ++y) {
                for (int64_t x = x0; x < x0 + cellWidth; ++x) {
                    const uint8_t* p = pixelAt(pixels, width, int(x), int(y));
                    if (p[3] < 128) continue;
                    deviation += uint64_t(std::abs(p[0] - mean[0]) + std::abs(p[1] - mean[1]) + std::abs(p[2] - mean[2]));
                }
            }
            deviationSum += double(deviation);
            counted += opaque;
        }
    }
    return counted == 0 ? 0.0 : deviationSum / double(counted);
}

// Returns the average edge strength across the grid lines on both axes. Lines start at (period -
// offset) mod period, and 0 is replaced by the period because column 0 and row 0 have no neighbour
// before them. Lines are sampled at every stride-th row or column. For example, period 8 with
// offset 3 checks x = 5, 13, ….
double gridLineStrength(const uint8_t* pixels, int width, int height, const ProfilePeriod& columns,
                        const ProfilePeriod& rows) {
    const int32_t stride = samplingStride(width, height);
    double sum = 0.0;
    uint64_t count = 0;

    if (columns.period >= 1) {
        const int32_t g = columns.period;
        const int32_t h = positiveMod(int64_t(g) - columns.offset, g);
        for (int64_t y = 0; y < height; y += stride) {
            for (int64_t x = (h == 0 ? g : h); x < width; x += g) {
                sum += edgeStrength(pixelAt(pixels, width, int(x - 1), int(y)), pixelAt(pixels, width, int(x), int(y)));
                ++count;
            }
        }
    }
    if (rows.period >= 1) {
        const int32_t g = rows.period;
        const int32_t h = positiveMod(int64_t(g) - rows.offset, g);
        for (int64_t x = 0; x < width; x += stride) {
            for (int64_t y = (h == 0 ? g : h); y < height; y += g) {
                sum += edgeStrength(pixelAt(pixels, width, int(x), int(y - 1)), pixelAt(pixels, width, int(x), int(y)));
                ++count;
            }
        }
    }
    return count == 0 ? 0.0 : sum / double(count);
}

}  // namespace PixelGrid

// Any rejection, and any allocation failure, returns a default-constructed result.
PixelGridResult detectPixelGrid(const Image& image) {
    using namespace PixelGrid;
    PixelGridResult result;
    if (!isValidRgba8(image) || image.width < minSide || image.height < minSide) return result;
    const auto* pixels = static_cast<const uint8_t*>(image.data);
    const int width = image.width;
    const int height = image.height;

    try {
        const int32_t stride = samplingStride(width, height);
        const int32_t threshold = gridEdgeThreshold(pixels, width, height, stride);

        std::vector<float> columnProfile(size_t(width), 0.0f);
        for (int64_t y = 0; y < height; y += stride) {
            for (int x = 1; x < width; ++x) {
                const int e = edgeStrength(pixelAt(pixels, width, x - 1, int(y)), pixelAt(pixels, width, x, int(y)));
                // Entry x - 1 holds the edge between columns x - 1 and x. Only edges at or above
                // the threshold count, each capped at 128 so a few very strong edges cannot
                // dominate.
                if (e >= threshold) columnProfile[size_t(x - 1)] += std::min(float(e), edgeCap);
            }
        }
        std::vector<float> rowProfile(size_t(height), 0.0f);
        for (int y = 0; y + 1 < height; ++y) {
            for (int64_t x = 0; x < width; x += stride) {
                const int e = edgeStrength(pixelAt(pixels, width, int(x), y), pixelAt(pixels, width, int(x), y + 1));
                if (e >= threshold) rowProfile[size_t(y)] += std::min(float(e), edgeCap);
            }
        }

        ProfilePeriod columns = findProfilePeriod(columnProfile);
        ProfilePeriod rows = findProfilePeriod(rowProfile);
        // When only one axis shows a period, the image is accepted as stripes only if the other
        // axis has under 10% of its edge total. The negated comparison also rejects when a total
        // is NaN.
        if (columns.found && !rows.found) {
            // Stripes: almost no edges across rows, so the rows take the
            // column grid.
            if (!(rows.total < 0.1f * columns.total)) return result;
            rows.period = columns.period;
            rows.offset = 0;
            rows.score = columns.score;
        } else if (rows.found && !columns.found) {
            if (!(columns.total < 0.1f * rows.total)) return result;
            columns.period = rows.period;
            columns.offset = 0;
            columns.score = rows.score;
        } else if (!columns.found && !rows.found) {
            return result;
        }

        const int32_t cw = columns.period;
        const int32_t ch = rows.period;
        // firstX and firstY are where the first whole cell starts, (period - offset) mod period.
        const int32_t firstX = positiveMod(int64_t(cw) - columns.offset, cw);
        const int32_t firstY = positiveMod(int64_t(ch) - rows.offset, ch);
        // On a real grid the aligned cells are nearly flat, while cells shifted by half a cell
        // straddle edges, so a ratio above 0.92 is rejected. A shifted deviation of zero, as in a
        // flat image, ends the search.
        const double shifted =
            cellColorDeviation(pixels, width, height, cw, ch, (firstX + cw / 2) % cw, (firstY + ch / 2) % ch);
        if (!(shifted > 0.0)) return result;
        const double aligned = cellColorDeviation(pixels, width, height, cw, ch, firstX, firstY);
        const double ratio = aligned / shifted;
        if (ratio > maxAlignedRatio) return result;
        // Block-compressed photos show faint 8 x 8 seams at offset 0; a real
        // grid of that size needs clear lines.
        if (cw % 8 == 0 && ch % 8 == 0 && columns.offset == 0 && rows.offset == 0 &&
            gridLineStrength(pixels, width, height, columns, rows) < minLineStrength)
            return result;

        result.found = true;
        result.cellWidth = cw;
        result.cellHeight = ch;
        result.offsetX = columns.offset;
        result.offsetY = rows.offset;
        // For example, scores 0.8 and 0.6 with ratio 0.5 give 0.6 × 0.5 × 1.5 = 0.45.
        result.confidence =
            std::clamp(float(double(std::min(columns.score, rows.score)) * (1.0 - ratio) * 1.5), 0.0f, 1.0f);
        return result;
    } catch (const std::bad_alloc&) {
        return PixelGridResult{};
    }
}
