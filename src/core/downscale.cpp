/*
 * Reduces an RGBA8 image to one pixel per cell of a CellGrid. The reduction is chosen per call: an
 * alpha-weighted box mean in sRGB bytes or in linear light, the centre sample, the most common
 * colour bin, a two-cluster K-centroid, or Detail, which takes a box mean and then swaps in
 * standout pixels. Each reduction reads source rows through a Reduction and writes a range of cell
 * rows. That lets downscaleOverGrid split cell rows over threads with parallelRows, and lets
 * RowDownscaler feed the same functions one cell row's band of source rows at a time.
 * RowDownscaler needs start, then addRow for rows 0, 1, 2 and so on in order, then finish.
 */
#include "core/downscale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/image_resize.h"
#include "core/parallel_rows.h"
#include "core/processing_settings.h"
#include "core/srgb.h"
#include "platform/image_limits.h"
#include "platform/owned_image.h"

namespace {

// Only reasonably opaque pixels take part in the colour choice of Most common,
// K-Centroid and Detail.
constexpr int votingAlpha = 128;
// Detail replaces a cell's mean only when its pixels span this much luma.
constexpr float detailLumaRange = 48.0f;

// A read-only view shared by every thread: cells are addressed through the grid's edge lists,
// which hold one more entry than there are columns or rows.
struct Reduction {
    const uint8_t* source = nullptr;
    size_t sourceStride = 0;  // bytes per source row
    // row() subtracts this, so the reductions use full-image y coordinates whether the source is
    // the whole image or one band; any y passed to row() must lie within the rows actually held.
    int32_t firstSourceRow = 0;  // the source row `source` points at (a band of rows while streaming)
    const CellGrid* grid = nullptr;
    uint8_t* out = nullptr;
    int columns = 0;

    int32_t x0(int i) const { return grid->xEdges[size_t(i)]; }
    int32_t x1(int i) const { return grid->xEdges[size_t(i) + 1]; }
    int32_t y0(int j) const { return grid->yEdges[size_t(j)]; }
    int32_t y1(int j) const { return grid->yEdges[size_t(j) + 1]; }
    // Source rows are addressed relative to firstSourceRow, by the source stride.
    const uint8_t* row(int32_t y) const { return source + size_t(y - firstSourceRow) * sourceStride; }
    // Output cells are tightly packed, columns x 4 bytes per cell row.
    uint8_t* cell(int i, int j) const { return out + (size_t(j) * size_t(columns) + size_t(i)) * 4; }
    // Counts every pixel of the cell, transparent or not, so the mean alpha is taken over the
    // whole cell.
    uint64_t area(int i, int j) const { return uint64_t(x1(i) - x0(i)) * uint64_t(y1(j) - y0(j)); }
};

// Rec. 709 weights applied to 0..255 channel values, so the luma also lies in 0..255.
inline float luma(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
inline float luma(const uint8_t* p) { return luma(p[0], p[1], p[2]); }

// Rounds half up; the area must not be 0. An alpha sum of 765 over 4 pixels gives (765 + 2) / 4 =
// 191.
inline uint8_t meanAlpha(uint64_t alphaSum, uint64_t area) { return uint8_t((alphaSum + area / 2) / area); }

inline void store(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// Alpha-weighted mean in integers. A whole cell row is summed source row by
// source row so that memory is read in order.
void boxRows(const Reduction& red, int firstRow, int lastRow) {
    // Four sums per cell column, reused for every cell row of the range by clearing them.
    std::vector<uint64_t> sums(size_t(red.columns) * 4);
    for (int j = firstRow; j < lastRow; ++j) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int32_t y = red.y0(j); y < red.y1(j); ++y) {
            const uint8_t* row = red.row(y);
            uint64_t* s = sums.data();
            for (int i = 0; i < red.columns; ++i, s += 4) {
                // One row of one cell fits 32 bits: 16384 x 255 x 255.
                uint32_t sr = 0, sg = 0, sb = 0, sa = 0;
                // The cell's span of this source row, from its left edge to its right edge.
                const uint8_t* p = row + size_t(red.x0(i)) * 4;
                const uint8_t* end = row + size_t(red.x1(i)) * 4;
                for (; p < end; p += 4) {
                    const uint32_t a = p[3];
                    // Colours are weighted by their alpha, so fully transparent pixels add nothing
                    // to the colour.
                    sr += p[0] * a;
                    sg += p[1] * a;
                    sb += p[2] * a;
                    sa += a;
                }
                s[0] += sr;
                s[1] += sg;
                s[2] += sb;
                s[3] += sa;
            }
        }
        const uint64_t* s = sums.data();
        for (int i = 0; i < red.columns; ++i, s += 4) {
            uint8_t* out = red.cell(i, j);
            const uint64_t sa = s[3];
            // A cell with no alpha at all becomes transparent black instead of dividing by zero.
            if (sa == 0) {
                store(out, 0, 0, 0, 0);
                continue;
            }
            const uint64_t n = red.area(i, j);
            // With r 10 at alpha 255 and r 20 at alpha 85 in a 2-pixel cell, sr = 4250 and sa =
            // 340. The colour is (4250 + 170) / 340 = 13, pulled towards the opaque pixel, and the
            // alpha is (340 + 1) / 2 = 170.
            if (sa < (uint64_t(1) << 24) && n < (uint64_t(1) << 31)) {
                // Every sum then fits 32 bits, and 32-bit division is much
                // cheaper; the quotients are the same.
                const uint32_t sa32 = uint32_t(sa), half = sa32 / 2;
                store(out, uint8_t((uint32_t(s[0]) + half) / sa32), uint8_t((uint32_t(s[1]) + half) / sa32),
                      uint8_t((uint32_t(s[2]) + half) / sa32), uint8_t((sa32 + uint32_t(n) / 2) / uint32_t(n)));
                continue;
            }
            // The general path does the same half-up rounding in 64 bits.
            store(out, uint8_t((s[0] + sa / 2) / sa), uint8_t((s[1] + sa / 2) / sa), uint8_t((s[2] + sa / 2) / sa),
                  meanAlpha(sa, n));
        }
    }
}

// Alpha-weighted mean of linear-light values, back to sRGB.
void linearBoxRows(const Reduction& red, int firstRow, int lastRow) {
    // Each channel goes through the sRGB-to-linear table and is weighted by alpha. The sums are
    // doubles, and each mean is converted back with linearToSrgb8.
    const float* toLinear = srgbToLinearTable();
    std::vector<double> sums(size_t(red.columns) * 3);
    std::vector<uint64_t> alphaSums(size_t(red.columns));
    for (int j = firstRow; j < lastRow; ++j) {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(alphaSums.begin(), alphaSums.end(), 0);
        for (int32_t y = red.y0(j); y < red.y1(j); ++y) {
            const uint8_t* row = red.row(y);
            for (int i = 0; i < red.columns; ++i) {
                double* s = &sums[size_t(i) * 3];
                uint64_t& sa = alphaSums[size_t(i)];
                const uint8_t* end = row + size_t(red.x1(i)) * 4;
                for (const uint8_t* p = row + size_t(red.x0(i)) * 4; p < end; p += 4) {
                    const double a = p[3];
                    s[0] += double(toLinear[p[0]]) * a;
                    s[1] += double(toLinear[p[1]]) * a;
                    s[2] += double(toLinear[p[2]]) * a;
                    // The integer alpha sum is both the colour divisor and the numerator of the
                    // mean alpha.
                    sa += p[3];
                }
            }
        }
        for (int i = 0; i < red.columns; ++i) {
            uint8_t* out = red.cell(i, j);
            const uint64_t sa = alphaSums[size_t(i)];
            if (sa == 0) {
                store(out, 0, 0, 0, 0);
                continue;
            }
            const double* s = &sums[size_t(i) * 3];
            const double weight = double(sa);
            store(out, linearToSrgb8(float(s[0] / weight)), linearToSrgb8(float(s[1] / weight)),
                  linearToSrgb8(float(s[2] / weight)), meanAlpha(sa, red.area(i, j)));
        }
    }
}

// Takes the pixel at the integer midpoint of the cell's edges, copying alpha too. For an even span
// this is the second of the two middle pixels; edges 0 and 4 give row 2.
void nearestRows(const Reduction& red, int firstRow, int lastRow) {
    for (int j = firstRow; j < lastRow; ++j) {
        const uint8_t* row = red.row((red.y0(j) + red.y1(j)) / 2);
        for (int i = 0; i < red.columns; ++i) {
            const uint8_t* p = row + size_t((red.x0(i) + red.x1(i)) / 2) * 4;
            store(red.cell(i, j), p[0], p[1], p[2], p[3]);
        }
    }
}

// The top 4 bits of each channel, R highest, give 4096 bins; (255, 128, 0) falls in bin 15 x 256 +
// 8 x 16 = 3968.
inline int modeBin(const uint8_t* p) { return ((p[0] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[2] >> 4); }

// Most common colour by 4096 bins. The bins are never cleared: a bin counts
// only when its stamp is the current cell's number.
void modeRows(const Reduction& red, int firstRow, int lastRow) {
    // Stamp and count side by side: one cache access per vote.
    struct Bin {
        // Bins start at stamp 0 while call is 1 or more, so a fresh bin never counts as already
        // voted.
        int32_t stamp = 0;
        int32_t count = 0;
    };
    // Each call of modeRows, and so each thread's row range, has its own bins and counter, so
    // threads share no histogram.
    std::vector<Bin> bins(4096);
    int32_t call = 0;
    for (int j = firstRow; j < lastRow; ++j) {
        for (int i = 0; i < red.columns; ++i) {
            ++call;
            int best = -1;
            int32_t bestCount = 0;
            // Neighbouring pixels mostly share a bin: votes are gathered in a
            // run and added to the histogram when the bin changes, which
            // spares a store and reload of the same counter per pixel. The
            // winner only depends on final counts, so this changes nothing.
            int runBin = -1;
            int32_t runLength = 0;
            // Adds the pending run to its bin, restarting the count when the bin's stamp belongs
            // to an earlier cell, and updates the leader.
            auto flushRun = [&]() {
                if (runLength == 0) return;
                Bin& slot = bins[size_t(runBin)];
                const int32_t count = (slot.stamp == call ? slot.count : 0) + runLength;
                slot.stamp = call;
                slot.count = count;
                // Equal counts: the lower bin wins.
                if (count > bestCount || (count == bestCount && runBin < best)) {
                    best = runBin;
                    bestCount = count;
                }
                runLength = 0;
            };
            // Every pixel contributes to the alpha, including those below the voting threshold.
            uint64_t alphaSum = 0;
            for (int32_t y = red.y0(j); y < red.y1(j); ++y) {
                const uint8_t* end = red.row(y) + size_t(red.x1(i)) * 4;
                for (const uint8_t* p = red.row(y) + size_t(red.x0(i)) * 4; p < end; p += 4) {
                    alphaSum += p[3];
                    // Pixels below the voting alpha contribute to the alpha sum but cast no vote.
                    if (p[3] < votingAlpha) continue;
                    const int bin = modeBin(p);
                    if (bin != runBin) {
                        flushRun();
                        runBin = bin;
                    }
                    ++runLength;
                }
            }
            flushRun();
            uint8_t* out = red.cell(i, j);
            const uint8_t alpha = meanAlpha(alphaSum, red.area(i, j));
            // With no voters, the colour is black with the cell's mean alpha.
            if (best < 0) {
                store(out, 0, 0, 0, alpha);
                continue;
            }
            uint64_t sr = 0, sg = 0, sb = 0;
            for (int32_t y = red.y0(j); y < red.y1(j); ++y) {
                const uint8_t* end = red.row(y) + size_t(red.x1(i)) * 4;
                for (const uint8_t* p = red.row(y) + size_t(red.x0(i)) * 4; p < end; p += 4) {
                    // A 0 or 1 mask in place of a branch. The second pass averages the actual
                    // colours of the winning bin's voters, not the bin's centre; bestCount is at
                    // least 1 here, so n is never 0.
                    const uint32_t inBin = uint32_t(p[3] >= votingAlpha) & uint32_t(modeBin(p) == best);
                    sr += p[0] * inBin;
                    sg += p[1] * inBin;
                    sb += p[2] * inBin;
                }
            }
            const uint64_t n = uint64_t(bestCount);
            store(out, uint8_t((sr + n / 2) / n), uint8_t((sg + n / 2) / n), uint8_t((sb + n / 2) / n), alpha);
        }
    }
}

// Two clusters seeded by the darkest and the brightest pixel, three rounds;
// the larger cluster's centre is the cell's colour.
void kCentroidRows(const Reduction& red, int firstRow, int lastRow) {
    // Uses only pixels at or above the voting alpha for the seeds and the clusters; the alpha is
    // still the mean over all pixels.
    for (int j = firstRow; j < lastRow; ++j) {
        for (int i = 0; i < red.columns; ++i) {
            const int32_t x0 = red.x0(i), x1 = red.x1(i), y0 = red.y0(j), y1 = red.y1(j);
            uint64_t alphaSum = 0;
            const uint8_t* darkest = nullptr;
            const uint8_t* brightest = nullptr;
            float lowest = 0.0f, highest = 0.0f;
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t* end = red.row(y) + size_t(x1) * 4;
                for (const uint8_t* p = red.row(y) + size_t(x0) * 4; p < end; p += 4) {
                    alphaSum += p[3];
                    if (p[3] < votingAlpha) continue;
                    const float l = luma(p);
                    // Strict comparisons keep the earliest pixel in scan order on equal luma.
                    if (!darkest || l < lowest) {
                        darkest = p;
                        lowest = l;
                    }
                    if (!brightest || l > highest) {
                        brightest = p;
                        highest = l;
                    }
                }
            }
            uint8_t* out = red.cell(i, j);
            const uint8_t alpha = meanAlpha(alphaSum, red.area(i, j));
            // No voting pixel: black with the mean alpha.
            if (!darkest) {
                store(out, 0, 0, 0, alpha);
                continue;
            }
            // When every voter has the same luma, both seeds are the same pixel. Every pixel then
            // ties and joins cluster 0.
            double centre[2][3] = {{double(darkest[0]), double(darkest[1]), double(darkest[2])},
                                   {double(brightest[0]), double(brightest[1]), double(brightest[2])}};
            uint64_t members[2] = {0, 0};
            for (int round = 0; round < 3; ++round) {
                double sums[2][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
                members[0] = members[1] = 0;
                for (int32_t y = y0; y < y1; ++y) {
                    const uint8_t* end = red.row(y) + size_t(x1) * 4;
                    for (const uint8_t* p = red.row(y) + size_t(x0) * 4; p < end; p += 4) {
                        if (p[3] < votingAlpha) continue;
                        double d[2];
                        for (int k = 0; k < 2; ++k) {
                            const double dr = p[0] - centre[k][0], dg = p[1] - centre[k][1],
                                         db = p[2] - centre[k][2];
                            d[k] = dr * dr + dg * dg + db * db;
                        }
                        // Equal distances go to cluster 0, the one seeded by the darkest pixel.
                        const int k = d[1] < d[0] ? 1 : 0;
                        sums[k][0] += p[0];
                        sums[k][1] += p[1];
                        sums[k][2] += p[2];
                        ++members[k];
                    }
                }
                for (int k = 0; k < 2; ++k) {
                    // An empty cluster keeps its previous centre for the next round.
                    if (members[k] == 0) continue;
                    for (int c = 0; c < 3; ++c) centre[k][c] = sums[k][c] / double(members[k]);
                }
            }
            // Equal membership picks cluster 0.
            const double* winner = centre[members[1] > members[0] ? 1 : 0];
            // Centres are means of bytes, so they lie in 0..255, and adding 0.5 rounds half up.
            store(out, uint8_t(winner[0] + 0.5), uint8_t(winner[1] + 0.5), uint8_t(winner[2] + 0.5), alpha);
        }
    }
}

// Detail, second pass: a solid cell whose pixels span a wide luma range takes
// the pixel that stands out most from its neighbourhood's mean.
void detailRows(const Reduction& red, int rows, bool wrap, const std::vector<float>& cellLuma,
                const std::vector<uint8_t>& solid, int firstRow, int lastRow) {
    // Reads means and solidity for all cells, so it runs only after the first pass has written
    // every row.
    const int columns = red.columns;
    for (int j = firstRow; j < lastRow; ++j) {
        for (int i = 0; i < columns; ++i) {
            if (!solid[size_t(j) * size_t(columns) + size_t(i)]) continue;
            float sum = 0.0f;
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                int ny = j + dy;
                // Wrapping folds negative indices into range: row -1 with 10 rows gives ((-1 % 10)
                // + 10) % 10 = 9.
                if (wrap)
                    ny = ((ny % rows) + rows) % rows;
                else if (ny < 0 || ny >= rows)
                    continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = i + dx;
                    if (wrap)
                        nx = ((nx % columns) + columns) % columns;
                    else if (nx < 0 || nx >= columns)
                        continue;
                    const size_t index = size_t(ny) * size_t(columns) + size_t(nx);
                    // Only solid cells count, the cell itself included, so a solid cell always has
                    // a count of at least 1.
                    if (!solid[index]) continue;
                    sum += cellLuma[index];
                    ++count;
                }
            }
            const float mean = sum / float(count > 0 ? count : 1);

            const uint8_t* standout = nullptr;
            float lowest = 0.0f, highest = 0.0f, furthest = 0.0f;
            for (int32_t y = red.y0(j); y < red.y1(j); ++y) {
                const uint8_t* end = red.row(y) + size_t(red.x1(i)) * 4;
                for (const uint8_t* p = red.row(y) + size_t(red.x0(i)) * 4; p < end; p += 4) {
                    if (p[3] < votingAlpha) continue;
                    const float l = luma(p);
                    const float distance = std::fabs(l - mean);
                    // The first voting pixel starts the range and the standout.
                    if (!standout) {
                        standout = p;
                        lowest = highest = l;
                        furthest = distance;
                        continue;
                    }
                    if (l < lowest) lowest = l;
                    if (l > highest) highest = l;
                    // Strict comparison: on equal distance the earliest pixel in scan order stays
                    // the standout.
                    if (distance > furthest) {
                        standout = p;
                        furthest = distance;
                    }
                }
            }
            // Only RGB is replaced, and the cell keeps the box mean's alpha. A cell whose voters
            // span less than 48 of luma keeps its mean.
            if (standout && highest - lowest >= detailLumaRange) {
                uint8_t* out = red.cell(i, j);
                out[0] = standout[0];
                out[1] = standout[1];
                out[2] = standout[2];
            }
        }
    }
}

// First pass: box means go into the output, and each cell's luma and whether its mean alpha
// reaches the voting alpha are recorded. Second pass: solid cells with a wide luma range are
// overwritten with a standout pixel.
void detail(const Reduction& red, int rows, bool wrap, int64_t work) {
    const size_t cellCount = size_t(red.columns) * size_t(rows);
    std::vector<float> cellLuma(cellCount);
    std::vector<uint8_t> solid(cellCount);
    // Each row range writes only its own cells, so the shared vectors need no locking.
    parallelRows(rows, work, [&](int firstRow, int lastRow) {
        boxRows(red, firstRow, lastRow);
        for (int j = firstRow; j < lastRow; ++j) {
            for (int i = 0; i < red.columns; ++i) {
                const uint8_t* mean = red.cell(i, j);
                const size_t index = size_t(j) * size_t(red.columns) + size_t(i);
                cellLuma[index] = luma(mean);
                solid[index] = mean[3] >= votingAlpha;
            }
        }
    });
    // The neighbourhood reads other rows' means: only after all have joined.
    parallelRows(rows, work, [&](int firstRow, int lastRow) {
        detailRows(red, rows, wrap, cellLuma, solid, firstRow, lastRow);
    });
}

}  // namespace

// Returns an empty image if the source has no RGBA8 pixels, the grid does not cover it, the output
// cannot be allocated, or a reduction throws std::bad_alloc. work, the source pixel count, is
// passed on to parallelRows.
OwnedImage downscaleOverGrid(const Image& source, const CellGrid& grid, DownscaleMethod method, bool linear, bool wrap) {
    if (!hasRgba8Pixels(source)) return OwnedImage{};
    if (!gridCovers(grid, source.width, source.height)) return OwnedImage{};
    OwnedImage owned = allocImage(grid.columns(), grid.rows());
    if (owned.empty()) return OwnedImage{};
    const Image& out = owned.image;

    Reduction red;
    red.source = static_cast<const uint8_t*>(source.data);
    red.sourceStride = size_t(source.width) * 4;
    red.grid = &grid;
    red.out = static_cast<uint8_t*>(out.data);
    red.columns = grid.columns();
    const int rows = grid.rows();
    const int64_t work = int64_t(source.width) * source.height;
    try {
        switch (method) {
            case DownscaleMethod::Nearest:
                parallelRows(rows, work, [&](int first, int last) { nearestRows(red, first, last); });
                break;
            case DownscaleMethod::Mode:
                parallelRows(rows, work, [&](int first, int last) { modeRows(red, first, last); });
                break;
            case DownscaleMethod::KCentroid:
                parallelRows(rows, work, [&](int first, int last) { kCentroidRows(red, first, last); });
                break;
            case DownscaleMethod::Detail:
                detail(red, rows, wrap, work);
                break;
            // Box, and any method not listed above, takes the box mean, in linear light when
            // asked.
            default:
                if (linear)
                    parallelRows(rows, work, [&](int first, int last) { linearBoxRows(red, first, last); });
                else
                    parallelRows(rows, work, [&](int first, int last) { boxRows(red, first, last); });
                break;
        }
    } catch (const std::bad_alloc&) {
        // A partly written output is dropped, not returned.
        return OwnedImage{};
    }
    return owned;
}

// Only these two methods are reduced by addRow; start refuses every other.
bool RowDownscaler::handles(DownscaleMethod method) {
    return method == DownscaleMethod::Box || method == DownscaleMethod::Nearest;
}

// Resets all state first. failed_ stays true until the output and band are ready, so after a
// refused start, addRow does nothing and finish returns an empty image.
bool RowDownscaler::start(const CellGrid& grid, DownscaleMethod method, bool linear, int32_t width, int32_t height) {
    grid_ = grid;
    method_ = method;
    linear_ = linear;
    width_ = width;
    cellRow_ = 0;
    nextRow_ = 0;
    failed_ = true;
    out_.reset();
    if (!handles(method) || !gridCovers(grid_, width, height)) return false;
    int32_t tallest = 0;
    // The band is sized for the tallest cell row, so one buffer serves every cell row.
    for (int j = 0; j < grid_.rows(); ++j) tallest = std::max(tallest, grid_.yEdges[size_t(j) + 1] - grid_.yEdges[size_t(j)]);
    out_ = allocImage(grid_.columns(), grid_.rows());
    if (out_.empty()) return false;
    band_.resize(size_t(tallest) * size_t(width) * 4);
    failed_ = false;
    return true;
}

void RowDownscaler::addRow(int32_t y, const uint8_t* rgba) {
    // A row out of order, or one past the last cell row, marks the whole run failed for good.
    if (failed_ || y != nextRow_ || cellRow_ >= grid_.rows()) {
        failed_ = true;
        return;
    }
    const size_t stride = size_t(width_) * 4;
    const int32_t bandTop = grid_.yEdges[size_t(cellRow_)];
    // Rows are stored relative to the band's top: with cell row edges 8..12, row 10 lands in band
    // row 2.
    std::memcpy(band_.data() + size_t(y - bandTop) * stride, rgba, stride);
    ++nextRow_;
    // Nothing is reduced until the cell row's last source row has arrived.
    if (nextRow_ < grid_.yEdges[size_t(cellRow_) + 1]) return;

    // The cell row's band is complete: reduce it with the same code as the
    // whole-image path, so the cells come out the same to the byte.
    Reduction red;
    red.source = band_.data();
    red.sourceStride = stride;
    red.firstSourceRow = bandTop;
    red.grid = &grid_;
    red.out = static_cast<uint8_t*>(out_.image.data);
    red.columns = grid_.columns();
    // Nearest, linear box or box, the same choice downscaleOverGrid makes for these methods.
    if (method_ == DownscaleMethod::Nearest)
        nearestRows(red, cellRow_, cellRow_ + 1);
    else if (linear_)
        linearBoxRows(red, cellRow_, cellRow_ + 1);
    else
        boxRows(red, cellRow_, cellRow_ + 1);
    // Advancing the count is what makes this cell row visible through cellRowPixels.
    ++cellRow_;
}

// Returns only cell rows already reduced; the pixels belong to this object and stay there until
// finish or start.
uint8_t* RowDownscaler::cellRowPixels(int j) const {
    if (out_.empty() || j < 0 || j >= cellRow_) return nullptr;
    return static_cast<uint8_t*>(out_.image.data) + size_t(j) * size_t(grid_.columns()) * 4;
}

OwnedImage RowDownscaler::finish() {
    // The result counts only when no row failed and every cell row was reduced; otherwise an empty
    // image comes back. The band is released and failed_ is set, so later addRow calls are refused
    // until the next start.
    const bool complete = !failed_ && !out_.empty() && cellRow_ == grid_.rows();
    band_ = {};
    failed_ = true;
    if (!complete) out_.reset();
    return std::move(out_);
}
