/*
 * Kuwahara smoothing done with running sums. Each row range keeps a vertical window of per-column
 * sums over r + 1 source rows, turns it into a prefix sum across the padded row, and keeps the
 * last r + 1 such prefix rows in a ring, so each output pixel gets its four quadrant sums from
 * four subtractions. smoothPreservingEdges copies the image and builds the edge maps and
 * reciprocal table once. It then hands row ranges to parallelRows; each range reads only the copy
 * and writes only its own rows of the image. A template flag picks a faster path when no pixel is
 * transparent.
 */
#include "core/edge_smoothing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "core/image_records.h"
#include "core/parallel_rows.h"

namespace {

// Keeps every quadrant sum, spread and reciprocal product inside 64 bits.
constexpr int maxRadius = 255;

// Sums over a set of pixels. R, G, B, luma and count wrap modulo 2^32 in the
// prefix arrays; a quadrant's difference is exact because the quadrant's own
// sums stay far below 2^32.
struct Sums {
    uint32_t r = 0, g = 0, b = 0, y = 0, n = 0;
    uint64_t y2 = 0;
};

inline void add(Sums& s, const Sums& v) {
    s.r += v.r; s.g += v.g; s.b += v.b; s.y += v.y; s.n += v.n; s.y2 += v.y2;
}
inline void subtract(Sums& s, const Sums& v) {
    s.r -= v.r; s.g -= v.g; s.b -= v.b; s.y -= v.y; s.n -= v.n; s.y2 -= v.y2;
}
inline Sums difference(const Sums& hi, const Sums& lo) {
    Sums d = hi;
    subtract(d, lo);
    return d;
}

template <bool AllOpaque>
inline Sums pixelSums(const uint8_t* p) {
    Sums s;
    // A transparent pixel contributes nothing, not even to the count, so it drops out of every
    // quadrant mean.
    if (!AllOpaque && p[3] == 0) return s;
    // Integer luma whose weights sum to 256; for white, (54 + 183 + 19) x 255 >> 8 gives 255.
    const uint32_t luma = (54u * p[0] + 183u * p[1] + 19u * p[2]) >> 8;
    s.r = p[0]; s.g = p[1]; s.b = p[2]; s.y = luma; s.n = 1; s.y2 = uint64_t(luma) * luma;
    return s;
}

// floor(x / n) by multiply and shift; exact for x < 2^40 / n, which holds for
// x <= 256 n and n <= 65536.
struct Reciprocals {
    std::vector<uint64_t> multiplier;
    explicit Reciprocals(uint32_t largest) : multiplier(size_t(largest) + 1, 0) {
        // The +1 rounds the multiplier up so the shifted product never falls below the true
        // quotient; for n = 4 and x = 10, (10 x (2^38 + 1)) >> 40 gives 2.
        for (uint32_t n = 1; n <= largest; ++n) multiplier[n] = (uint64_t(1) << 40) / n + 1;
    }
    uint32_t divide(uint64_t x, uint32_t n) const { return uint32_t((x * multiplier[n]) >> 40); }
};

struct SmoothJob {
    const uint8_t* source = nullptr;
    uint8_t* target = nullptr;
    int width = 0;
    int height = 0;
    int radius = 0;
    const int* rowMap = nullptr;     // rows -radius .. height - 1 + radius
    const int* columnMap = nullptr;  // columns -radius .. width - 1 + radius
    const Reciprocals* reciprocals = nullptr;
};

template <bool AllOpaque>
void smoothRows(const SmoothJob& job, int first, int last) {
    const int r = job.radius;
    const int width = job.width;
    const size_t rowBytes = size_t(width) * 4;
    const size_t extended = size_t(width) + 2 * size_t(r);
    const size_t prefixLength = extended + 1;
    const size_t ringRows = size_t(r) + 1;
    // window[x] holds column x summed over the current r + 1 source rows; ring keeps the prefix
    // sums of the last r + 1 windows, one slot per k modulo r + 1.
    std::vector<Sums> window(static_cast<size_t>(width));
    std::vector<Sums> ring(ringRows * prefixLength);
    auto rowOf = [&](int y) { return job.source + size_t(job.rowMap[y + r]) * rowBytes; };
    auto addRow = [&](int y) {
        const uint8_t* p = rowOf(y);
        for (int x = 0; x < width; ++x) add(window[size_t(x)], pixelSums<AllOpaque>(p + size_t(x) * 4));
    };
    auto subtractRow = [&](int y) {
        const uint8_t* p = rowOf(y);
        for (int x = 0; x < width; ++x) subtract(window[size_t(x)], pixelSums<AllOpaque>(p + size_t(x) * 4));
    };

    const uint32_t fullCount = uint32_t(ringRows * ringRows);
    // k runs r rows past the range because the lower quadrants of row y need the window ending at
    // y + r; the first r values of k only fill the ring.
    for (int k = first; k < last + r; ++k) {
        // Vertical window over rows k - r .. k.
        if (k == first) {
            // The first window is built in full; after that one row enters and one leaves, so the
            // cost per row does not depend on the radius. Rows outside the image come through
            // rowMap.
            for (int y = k - r; y <= k; ++y) addRow(y);
        } else {
            addRow(k);
            subtractRow(k - r - 1);
        }
        // Prefix entry e + 1 is the sum of extended columns 0 .. e, where extended column e stands
        // for column e - r before mapping through columnMap.
        Sums* prefix = ring.data() + size_t(k % int(ringRows)) * prefixLength;
        prefix[0] = Sums{};
        for (size_t e = 0; e < extended; ++e) {
            prefix[e + 1] = prefix[e];
            add(prefix[e + 1], window[size_t(job.columnMap[e])]);
        }
        const int y = k - r;
        // The top prefix row for y was written at k = y, so nothing is output until k reaches
        // first + r.
        if (y < first) continue;

        // Slot y mod (r + 1) still holds row y's prefix because it was written r iterations ago
        // and the ring has r + 1 slots; top covers rows y - r .. y, bottom rows y .. y + r.
        const Sums* top = ring.data() + size_t(y % int(ringRows)) * prefixLength;
        const Sums* bottom = prefix;
        const uint8_t* sourceRow = job.source + size_t(y) * rowBytes;
        uint8_t* targetRow = job.target + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            if (!AllOpaque && sourceRow[size_t(x) * 4 + 3] == 0) continue;
            // Left columns x - r .. x, right columns x .. x + r, in extended
            // column numbers shifted by r.
            const size_t left = size_t(x), mid = size_t(x) + size_t(r), right = size_t(x) + 2 * size_t(r);
            // Order is top-left, top-right, bottom-left, bottom-right; the centre pixel lies in
            // all four.
            const Sums quadrant[4] = {difference(top[mid + 1], top[left]), difference(top[right + 1], top[mid]),
                                      difference(bottom[mid + 1], bottom[left]),
                                      difference(bottom[right + 1], bottom[mid])};
            int best = 0;
            if (AllOpaque) {
                uint64_t spread[4];
                for (int q = 0; q < 4; ++q)
                    spread[q] = uint64_t(fullCount) * quadrant[q].y2 - uint64_t(quadrant[q].y) * quadrant[q].y;
                uint64_t lowest = spread[0];
                for (int q = 1; q < 4; ++q)
                    if (spread[q] < lowest) {
                        lowest = spread[q];
                        best = q;
                    }
            } else {
                double lowest = 1e30;
                for (int q = 0; q < 4; ++q) {
                    const double n = quadrant[q].n;
                    if (n == 0) continue;
                    // Counts differ between quadrants here, so the spread is divided by n^2 to
                    // compare variances.
                    const double spread = (n * double(quadrant[q].y2) - double(quadrant[q].y) * double(quadrant[q].y)) / (n * n);
                    if (spread < lowest) {
                        lowest = spread;
                        best = q;
                    }
                }
            }
            const Sums& chosen = quadrant[best];
            const uint32_t n = AllOpaque ? fullCount : chosen.n;
            uint8_t* out = targetRow + size_t(x) * 4;
            // Adding n / 2 before the floor division rounds to nearest: a sum of 10 over 4 pixels
            // gives (10 + 2) / 4 = 3. Alpha is never written, so the target keeps its own.
            out[0] = uint8_t(job.reciprocals->divide(uint64_t(chosen.r) + n / 2, n));
            out[1] = uint8_t(job.reciprocals->divide(uint64_t(chosen.g) + n / 2, n));
            out[2] = uint8_t(job.reciprocals->divide(uint64_t(chosen.b) + n / 2, n));
        }
    }
}

std::vector<int> edgeMap(int count, int radius, bool wrap) {
    std::vector<int> map(size_t(count) + 2 * size_t(radius));
    for (size_t i = 0; i < map.size(); ++i) {
        const int pos = int(i) - radius;
        // Wrapping takes the non-negative remainder, clamping repeats the edge: for count 5 and
        // radius 2, positions -2 and -1 map to 3 and 4 when wrapping, to 0 and 0 otherwise.
        map[i] = wrap ? ((pos % count) + count) % count : std::clamp(pos, 0, count - 1);
    }
    return map;
}

}  // namespace

void smoothPreservingEdges(Image& image, int radius, bool wrap) {
    if (radius < 1 || !isValidRgba8(image)) return;
    // Capping at 255 keeps (r + 1)^2 at most 65536, the largest count for which the reciprocals
    // are exact.
    const int r = std::min(radius, maxRadius);
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    // Every row range reads this copy because the image itself is overwritten as rows finish; it
    // is also what gets restored on failure.
    std::vector<uint8_t> source;
    try {
        source.assign(pixels, pixels + count * 4);
    } catch (const std::exception&) {
        return;
    }
    try {
        bool allOpaque = true;
        // A single transparent pixel anywhere switches the whole image to the path that tracks
        // counts.
        for (size_t i = 0; i < count && allOpaque; ++i) allOpaque = pixels[i * 4 + 3] != 0;
        const std::vector<int> rowMap = edgeMap(image.height, r, wrap);
        const std::vector<int> columnMap = edgeMap(image.width, r, wrap);
        // No quadrant holds more than (r + 1)^2 pixels, the table's largest entry.
        const Reciprocals reciprocals(uint32_t(r + 1) * uint32_t(r + 1));
        const SmoothJob job{source.data(), pixels, image.width, image.height, r, rowMap.data(), columnMap.data(), &reciprocals};
        parallelRows(image.height, int64_t(count), [&](int first, int last) {
            if (allOpaque) smoothRows<true>(job, first, last);
            else smoothRows<false>(job, first, last);
        });
    } catch (const std::exception&) {
        // Out of memory in some row range: put back the rows others wrote.
        std::memcpy(pixels, source.data(), count * 4);
    }
}
