/*
 * Warps a quadrilateral of an RGBA8 source into a rectangular output. warpQuad builds a homography
 * from the quad and maps each output sample point of the unit square into source coordinates.
 * There it filters with nearest, bilinear or cubic taps. Colour is summed weighted by alpha, so
 * transparent taps add no colour, and the alpha sum is divided back out at the end. Bilinear and
 * cubic outputs average 1 to 4 points per axis, chosen from how many source pixels an output pixel
 * spans along the quad's edges. Output rows run in parallel, and a cancel flag is polled once per
 * row.
 */
#include "core/warp_quad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/image_resize.h"
#include "core/parallel_rows.h"
#include "core/transform_image.h"

namespace {

// Taps clamp to the edge pixels, so points further than two pixels outside
// the image sample the same as the nearest in-range point. Clamping first
// keeps the integer conversion defined for far-off or non-finite points.
double clampCoordinate(double v, int size) {
    const double lo = -2.0;
    const double hi = double(size) + 2.0;
    // A NaN fails the test and goes to the low bound.
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

void cubicWeights(double t, double w[4]) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    // Catmull-Rom weights for taps at offsets -1, 0, 1 and 2 from the base pixel. They sum to 1,
    // and t=0 gives (0, 1, 0, 0), the base pixel alone.
    w[0] = -0.5 * t3 + t2 - 0.5 * t;
    w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
    w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
    w[3] = 0.5 * t3 - 0.5 * t2;
}

// Exact for the clamped coordinate range, and cheaper than a library call on
// the baseline instruction set.
int floorToInt(double v) {
    // Truncation rounds toward zero, so negatives step down one: -1.5 truncates to -1, which is
    // above -1.5, giving -2.
    const int i = int(v);
    return double(i) > v ? i - 1 : i;
}

// Byte values as doubles, read instead of converted for every tap.
struct ByteDoubles {
    double v[256];
    // A constexpr constructor, so the table is filled at compile time.
    constexpr ByteDoubles() : v() {
        for (int k = 0; k < 256; ++k) v[k] = double(k);
    }
};
constexpr ByteDoubles byteDouble;

inline void addTap(const uint8_t* p, double weight, KernelSums& sums) {
    // Colour is premultiplied by alpha and tap weight, and sums[3] collects alpha times weight. An
    // opaque red tap and a transparent black tap at weight 0.5 each leave colour 255 after
    // division, with alpha 127.5.
    const double aw = byteDouble.v[p[3]] * weight;
    sums[0] += byteDouble.v[p[0]] * aw;
    sums[1] += byteDouble.v[p[1]] * aw;
    sums[2] += byteDouble.v[p[2]] * aw;
    sums[3] += aw;
}

uint8_t resolveByte(double v) {
    const double c = v > 0.0 ? (v < 255.0 ? v : 255.0) : 0.0;
    // Rounds to the nearest byte after clamping; NaN gives 0.
    return uint8_t(int(c + 0.5));
}

double edgeLength(const QuadCorners& q, int from, int to) {
    return std::hypot(q.x[to] - q.x[from], q.y[to] - q.y[from]);
}

int samplesFor(double edge, int outSize) {
    // Source pixels per output pixel along the edge, rounded up: 300 over 100 gives 3. The small
    // offset keeps 3.0000004 from becoming 4. Magnification or NaN gives 1, and the count is
    // capped at 4.
    const double n = std::ceil(edge / double(outSize) - 0.000001);
    if (!(n >= 1.0)) return 1;
    return n > 4.0 ? 4 : int(n);
}

}  // namespace

void accumulateTap(const uint8_t* pixels, int width, int height, int i, int j, double weight,
                   KernelSums& sums) {
    // Taps outside the image repeat the edge pixels.
    i = std::clamp(i, 0, width - 1);
    j = std::clamp(j, 0, height - 1);
    addTap(pixels + (size_t(j) * size_t(width) + size_t(i)) * 4, weight, sums);
}

namespace {

// The kernel itself, kept in this file so the warp's inner loop inlines it.
inline void sampleAt(const uint8_t* pixels, int width, int height, double x, double y, WarpFilter filter,
                     KernelSums& sums) {
    x = clampCoordinate(x, width);
    y = clampCoordinate(y, height);
    if (filter == WarpFilter::Nearest) {
        // Pixel i covers [i, i+1), so the point's floor picks it.
        const size_t i = size_t(std::clamp(floorToInt(x), 0, width - 1));
        const size_t j = size_t(std::clamp(floorToInt(y), 0, height - 1));
        addTap(pixels + (j * size_t(width) + i) * 4, 1.0, sums);
        return;
    }
    // Pixel centres sit at i+0.5, so the shift puts the base tap at the centre to the left or
    // above: x=3.7 gives taps 3 and 4 with tx=0.2.
    const double cx = x - 0.5;
    const double cy = y - 0.5;
    const int i = floorToInt(cx);
    const int j = floorToInt(cy);
    const double tx = cx - double(i);
    const double ty = cy - double(j);
    // Clamped columns and rows once per sample instead of once per tap.
    const size_t stride = size_t(width) * 4;
    if (filter == WarpFilter::Bilinear) {
        const size_t c0 = size_t(std::clamp(i, 0, width - 1)) * 4;
        const size_t c1 = size_t(std::clamp(i + 1, 0, width - 1)) * 4;
        const uint8_t* r0 = pixels + size_t(std::clamp(j, 0, height - 1)) * stride;
        const uint8_t* r1 = pixels + size_t(std::clamp(j + 1, 0, height - 1)) * stride;
        // The four bilinear weights sum to 1.
        addTap(r0 + c0, (1.0 - tx) * (1.0 - ty), sums);
        addTap(r0 + c1, tx * (1.0 - ty), sums);
        addTap(r1 + c0, (1.0 - tx) * ty, sums);
        addTap(r1 + c1, tx * ty, sums);
        return;
    }
    double wx[4];
    double wy[4];
    cubicWeights(tx, wx);
    cubicWeights(ty, wy);
    size_t columns[4];
    // Cubic columns i-1 to i+2, each clamped to the image.
    for (int m = 0; m < 4; ++m) columns[m] = size_t(std::clamp(i - 1 + m, 0, width - 1)) * 4;
    for (int n = 0; n < 4; ++n) {
        const uint8_t* row = pixels + size_t(std::clamp(j - 1 + n, 0, height - 1)) * stride;
        for (int m = 0; m < 4; ++m) addTap(row + columns[m], wx[m] * wy[n], sums);
    }
}

}  // namespace

// Out-of-line entry point to the same kernel the warp inlines.
void sampleKernel(const uint8_t* pixels, int width, int height, double x, double y, WarpFilter filter,
                  KernelSums& sums) {
    sampleAt(pixels, width, height, x, y, filter, sums);
}

WarpSamples warpSamplesPerAxis(const QuadCorners& quad, int outWidth, int outHeight, WarpFilter filter) {
    WarpSamples s;
    // Nearest, or an empty output size, keeps the default WarpSamples.
    if (filter == WarpFilter::Nearest || outWidth < 1 || outHeight < 1) return s;
    // Edges 0-1 and 3-2 set the x count, and edges 1-2 and 0-3 set the y count; the longer edge of
    // each pair wins.
    s.x = samplesFor(std::max(edgeLength(quad, 0, 1), edgeLength(quad, 3, 2)), outWidth);
    s.y = samplesFor(std::max(edgeLength(quad, 1, 2), edgeLength(quad, 0, 3)), outHeight);
    return s;
}

OwnedImage warpQuad(const Image& source, const QuadCorners& quad, int outWidth, int outHeight, WarpFilter filter,
                    const std::atomic<bool>* cancel) {
    if (!TransformImage::isAcceptedSource(source)) return {};
    Homography map;
    // A quad that yields no homography gives an empty image.
    if (!quadToHomography(quad, map)) return {};
    OwnedImage out = allocImage(outWidth, outHeight);
    if (out.empty()) return {};

    const WarpSamples samples = warpSamplesPerAxis(quad, outWidth, outHeight, filter);
    // Turns the summed alpha into the mean alpha over all sample points.
    const double weight = 1.0 / double(samples.x * samples.y);
    const uint8_t* src = static_cast<const uint8_t*>(source.data);
    uint8_t* dst = static_cast<uint8_t*>(out.image.data);
    const int srcW = source.width;
    const int srcH = source.height;
    std::atomic<bool> cancelled{false};

    // The unit-square u of every sample column is the same on every row.
    std::vector<double> sampleU;
    try {
        sampleU.resize(size_t(outWidth) * size_t(samples.x));
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int col = 0; col < outWidth; ++col) {
        for (int k = 0; k < samples.x; ++k) {
            // Sample points sit evenly inside the pixel: with outWidth 10 and 2 samples, column 3
            // gets u = 0.325 and 0.375.
            sampleU[size_t(col) * size_t(samples.x) + size_t(k)] = ((k + 0.5) / samples.x + col) / outWidth;
        }
    }

    parallelRows(outHeight, int64_t(outWidth) * outHeight, [&](int firstRow, int lastRow) {
        double sampleV[4];
        for (int row = firstRow; row < lastRow; ++row) {
            // Returning ends only this worker's rows; the other workers stop at their next row
            // check.
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                cancelled.store(true, std::memory_order_relaxed);
                return;
            }
            // sampleV holds 4 entries, the cap samplesFor puts on the y count.
            for (int j = 0; j < samples.y; ++j) sampleV[j] = ((j + 0.5) / samples.y + row) / outHeight;
            uint8_t* p = dst + size_t(row) * size_t(outWidth) * 4;
            const double* u = sampleU.data();
            for (int col = 0; col < outWidth; ++col, p += 4, u += samples.x) {
                if (filter == WarpFilter::Nearest) {
                    // One tap of weight 1 resolves to the tapped pixel itself,
                    // and a transparent one keeps its colour under the same
                    // centre point, so the pixel is copied as it is.
                    double x;
                    double y;
                    mapUnitSquarePoint(map, u[0], sampleV[0], x, y);
                    const int i = std::clamp(floorToInt(clampCoordinate(x, srcW)), 0, srcW - 1);
                    const int jy = std::clamp(floorToInt(clampCoordinate(y, srcH)), 0, srcH - 1);
                    std::memcpy(p, src + (size_t(jy) * size_t(srcW) + size_t(i)) * 4, 4);
                    continue;
                }
                KernelSums sums{0.0, 0.0, 0.0, 0.0};
                for (int j = 0; j < samples.y; ++j) {
                    for (int k = 0; k < samples.x; ++k) {
                        double x;
                        double y;
                        mapUnitSquarePoint(map, u[k], sampleV[j], x, y);
                        sampleAt(src, srcW, srcH, x, y, filter, sums);
                    }
                }
                // The mean alpha of the sample points, in byte units.
                const double alpha = weight * sums[3];
                const uint8_t alphaByte = resolveByte(alpha);
                // Colour is the alpha-weighted mean, so the common weight factor cancels.
                // Near-zero alpha skips the division and goes to the transparent branch.
                if (alpha > 0.000001 && alphaByte != 0) {
                    p[0] = resolveByte(sums[0] / sums[3]);
                    p[1] = resolveByte(sums[1] / sums[3]);
                    p[2] = resolveByte(sums[2] / sums[3]);
                    p[3] = alphaByte;
                    continue;
                }
                // Transparent, but keeps the colour under the pixel centre so
                // later filtering of the result does not pull in black.
                double x;
                double y;
                // Maps the pixel centre.
                mapUnitSquarePoint(map, (col + 0.5) / outWidth, (row + 0.5) / outHeight, x, y);
                const int i = floorToInt(clampCoordinate(x, srcW));
                const int jy = floorToInt(clampCoordinate(y, srcH));
                const uint8_t* s =
                    src + (size_t(std::clamp(jy, 0, srcH - 1)) * size_t(srcW) + size_t(std::clamp(i, 0, srcW - 1))) * 4;
                p[0] = s[0];
                p[1] = s[1];
                p[2] = s[2];
                p[3] = 0;
            }
        }
    });
    // A cancelled warp gives an empty image even though some rows were written.
    if (cancelled.load()) return {};
    return out;
}
