#include "core/palette_matcher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/parallel_rows.h"
#include "core/processing_settings.h"
#include "core/srgb.h"

namespace {

// Grid cells hold 16-bit indices; bigger lists are always scanned in full.
constexpr size_t maxGridColors = 65536;

inline int32_t rgbDistance(int32_t dr, int32_t dg, int32_t db) {
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

inline float labDistance(const Oklab& p, const Oklab& q) {
    const float dL = p.L - q.L;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    return dL * dL + da * da + db * db;
}

inline int32_t luma(int32_t r, int32_t g, int32_t b) { return 2126 * r + 7152 * g + 722 * b; }

}  // namespace

PaletteMatcher::PaletteMatcher(const Palette& palette, ColorMatch mode, int64_t expectedLookups)
    : PaletteMatcher(palette.colors, mode, expectedLookups) {}

PaletteMatcher::PaletteMatcher(std::vector<Color> colors, ColorMatch mode, int64_t expectedLookups)
    : colors_(std::move(colors)),
      mode_(mode == ColorMatch::Oklab || mode == ColorMatch::Luminance ? mode : ColorMatch::Rgb) {
    channels_.reserve(colors_.size());
    for (const Color& c : colors_) {
        channels_.push_back({c.r, c.g, c.b, mode_ == ColorMatch::Luminance ? luma(c.r, c.g, c.b) : 0});
        if (mode_ == ColorMatch::Oklab) lab_.push_back(oklabFromSrgb8(c.r, c.g, c.b));
    }
    if (colors_.size() >= size_t(minGridColors) && colors_.size() <= maxGridColors &&
        expectedLookups >= minGridLookups)
        buildGrid();
}

// Each candidate becomes the key (distance << 32 | index) and the smallest
// key wins: the smallest distance, and among equal distances the lowest
// index, exactly as a walk that only takes strictly smaller distances. The
// min compiles to a conditional move, so the loop has no data-dependent
// branch. Distances are non-negative, so float bits order like the floats.
template <typename Index>
int PaletteMatcher::scan(int r, int g, int b, Index index, uint32_t count) const {
    uint64_t best = UINT64_MAX;
    auto keep = [&best](uint32_t distanceBits, uint32_t i) {
        const uint64_t key = uint64_t(distanceBits) << 32 | i;
        best = key < best ? key : best;
    };
    if (mode_ == ColorMatch::Oklab) {
        const Oklab q = oklabFromSrgb8(r, g, b);
        const Oklab* lab = lab_.data();
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t i = index(k);
            keep(std::bit_cast<uint32_t>(labDistance(lab[i], q)), i);
        }
    } else if (mode_ == ColorMatch::Luminance) {
        const int32_t y = luma(r, g, b);
        const Channels* ch = channels_.data();
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t i = index(k);
            keep(uint32_t(std::abs(ch[i].luma - y)), i);
        }
    } else {
        const Channels* ch = channels_.data();
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t i = index(k);
            keep(uint32_t(rgbDistance(ch[i].r - r, ch[i].g - g, ch[i].b - b)), i);
        }
    }
    return int(uint32_t(best));
}

int PaletteMatcher::nearest(int r, int g, int b) const {
    if (colors_.empty()) return -1;
    if (!hasGrid_) return scan(r, g, b, [](uint32_t k) { return k; }, uint32_t(colors_.size()));
    // Masked so that out-of-range input cannot leave the grid.
    const uint32_t cell = (uint32_t(r >> 3) & 31u) << 10 | (uint32_t(g >> 3) & 31u) << 5 | (uint32_t(b >> 3) & 31u);
    const uint32_t first = cellStarts_[cell];
    const uint32_t count = cellStarts_[cell + 1] - first;
    const uint16_t* candidates = cellCandidates_.data() + first;
    // A lone candidate wins without measuring anything.
    if (count == 1) return candidates[0];
    return scan(r, g, b, [candidates](uint32_t k) { return uint32_t(candidates[k]); }, count);
}

bool PaletteMatcher::contains(int r, int g, int b) const {
    const int n = nearest(r, g, b);
    if (n < 0) return false;
    auto same = [&](const Color& c) { return c.r == r && c.g == g && c.b == b; };
    if (same(colors_[size_t(n)])) return true;
    return std::any_of(colors_.begin(), colors_.end(), same);
}

namespace {

// Grid building measures 32,768 cells against every colour; it works on four
// colours at a time through the GCC/Clang vector extensions (SSE2 on x86-64).
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline Float4 splat(float v) { return Float4{v, v, v, v}; }
inline Float4 min4(Float4 a, Float4 b) { return a < b ? a : b; }
inline Float4 max4(Float4 a, Float4 b) { return a > b ? a : b; }
inline Float4 abs4(Float4 a) { return (Float4)((Int4)a & 0x7FFFFFFF); }
inline float minLane(Float4 v) { return std::min(std::min(v[0], v[1]), std::min(v[2], v[3])); }

// Colour values four to a block, padding lanes filled with `pad`.
std::vector<Float4> blocks(size_t count, float pad, auto&& value) {
    std::vector<Float4> out((count + 3) / 4, splat(pad));
    for (size_t i = 0; i < count; ++i) out[i / 4][i % 4] = value(i);
    return out;
}

}  // namespace

// Fills the grid, red outermost, blue innermost, one red slab per task of
// parallelRows (the slabs are joined in order afterwards, so the result does
// not depend on the thread count). `measure` takes a cell and a scratch block
// array, fills it with each colour's tested value (padding lanes must come out
// as infinity) and returns the largest value a candidate may have.
template <typename Measure>
void PaletteMatcher::buildCells(int64_t workPerCell, Measure&& measure) {
    const size_t blockCount = (colors_.size() + 3) / 4;
    struct Slab {
        std::vector<uint32_t> starts;  // offsets within this slab's candidates
        std::vector<uint16_t> candidates;
    };
    std::vector<Slab> slabs(32);
    parallelRows(32, int64_t(gridCells) * workPerCell, [&](int firstSlab, int lastSlab) {
        std::vector<Float4> tested(blockCount);
        for (int ri = firstSlab; ri < lastSlab; ++ri) {
            Slab& slab = slabs[size_t(ri)];
            slab.starts.reserve(1024);
            slab.candidates.reserve(cellCandidates_.capacity() / 32);
            for (int gi = 0; gi < 32; ++gi)
                for (int bi = 0; bi < 32; ++bi) {
                    slab.starts.push_back(uint32_t(slab.candidates.size()));
                    const Float4 limit = splat(measure(ri, gi, bi, tested.data()));
                    for (size_t k = 0; k < blockCount; ++k) {
                        const Int4 inside = tested[k] <= limit;
                        uint64_t halves[2];
                        std::memcpy(halves, &inside, sizeof halves);
                        if ((halves[0] | halves[1]) == 0) continue;
                        for (int j = 0; j < 4; ++j)
                            if (inside[j]) slab.candidates.push_back(uint16_t(k * 4 + size_t(j)));
                    }
                }
        }
    });
    cellStarts_.reserve(gridCells + 1);
    for (const Slab& slab : slabs) {
        const uint32_t base = uint32_t(cellCandidates_.size());
        for (uint32_t start : slab.starts) cellStarts_.push_back(base + start);
        cellCandidates_.insert(cellCandidates_.end(), slab.candidates.begin(), slab.candidates.end());
    }
    cellStarts_.push_back(uint32_t(cellCandidates_.size()));
}

// The float sums below are exact (RGB: quarter-integers below 2^20; luma:
// integers below 2^24), so splitting them by axis changes no value.
void PaletteMatcher::buildGrid() {
    const size_t n = colors_.size();
    const size_t blockCount = (n + 3) / 4;
    if (mode_ == ColorMatch::Rgb) {
        cellCandidates_.reserve(131072);
        // Weighted squared distance from each cell-centre coordinate to each
        // colour, per axis: 32 rows of blockCount blocks.
        std::vector<Float4> axis[3];
        const float weight[3] = {2.0f, 4.0f, 3.0f};
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 32; ++k) {
                const float centre = 8.0f * float(k) + 3.5f;
                const std::vector<Float4> row = blocks(n, INFINITY, [&](size_t i) {
                    const Channels& c = channels_[i];
                    const float d = float(a == 0 ? c.r : (a == 1 ? c.g : c.b)) - centre;
                    return weight[a] * d * d;
                });
                axis[a].insert(axis[a].end(), row.begin(), row.end());
            }
        buildCells(int64_t(n), [&](int ri, int gi, int bi, Float4* tested) {
            const Float4* dr = axis[0].data() + size_t(ri) * blockCount;
            const Float4* dg = axis[1].data() + size_t(gi) * blockCount;
            const Float4* db = axis[2].data() + size_t(bi) * blockCount;
            Float4 smallest = splat(INFINITY);
            for (size_t k = 0; k < blockCount; ++k) {
                tested[k] = dr[k] + dg[k] + db[k];
                smallest = min4(smallest, tested[k]);
            }
            // 12 bounds the weighted distance from the centre to any colour
            // of the cell; twice that covers every colour that can win
            // somewhere in it.
            const float reach = std::sqrt(minLane(smallest)) + 24.0f + 0.001f;
            return reach * reach;
        });
    } else if (mode_ == ColorMatch::Oklab) {
        cellCandidates_.reserve(131072);
        const std::vector<Float4> labL = blocks(n, INFINITY, [&](size_t i) { return lab_[i].L; });
        const std::vector<Float4> labA = blocks(n, 0.0f, [&](size_t i) { return lab_[i].a; });
        const std::vector<Float4> labB = blocks(n, 0.0f, [&](size_t i) { return lab_[i].b; });
        const float* lin = srgbToLinearTable();
        // The corner conversions cost about as much as 32 distances.
        buildCells(int64_t(n) + 32, [&](int ri, int gi, int bi, Float4* tested) {
            // The linear table, the first matrix and the cube root all
            // increase, so every colour of the cell maps into the cone-root
            // box between its corners.
            const Vec3 lo = oklabConeRootsFromLinear(lin[8 * ri], lin[8 * gi], lin[8 * bi]);
            const Vec3 hi = oklabConeRootsFromLinear(lin[8 * ri + 7], lin[8 * gi + 7], lin[8 * bi + 7]);
            const Vec3 mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
            const Vec3 half{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f};
            const Oklab centre = oklabFromConeRoots(mid);
            float radius = 0.0f;
            for (float sm : {1.0f, -1.0f})
                for (float ss : {1.0f, -1.0f}) {
                    const Oklab corner = oklabFromConeRoots({half.x, sm * half.y, ss * half.z});
                    radius = std::max(radius, std::sqrt(labDistance(corner, Oklab{})));
                }
            const Float4 cL = splat(centre.L), cA = splat(centre.a), cB = splat(centre.b);
            Float4 smallest = splat(INFINITY);
            for (size_t k = 0; k < blockCount; ++k) {
                const Float4 dL = labL[k] - cL, da = labA[k] - cA, db = labB[k] - cB;
                tested[k] = dL * dL + da * da + db * db;
                smallest = min4(smallest, tested[k]);
            }
            const float reach = std::sqrt(minLane(smallest)) + 2.0f * radius + 0.0001f;
            return reach * reach;
        });
    } else {
        cellCandidates_.reserve(65536);
        const std::vector<Float4> luma = blocks(n, INFINITY, [&](size_t i) { return float(channels_[i].luma); });
        buildCells(int64_t(n), [&](int ri, int gi, int bi, Float4* tested) {
            // A cell's lumas span [lo, lo + 7 * 10000]. The bound is the
            // smallest distance to the farther end; a candidate's distance
            // to the span may not exceed it.
            const float lo = float(2126 * 8 * ri + 7152 * 8 * gi + 722 * 8 * bi);
            const Float4 lo4 = splat(lo), hi4 = splat(lo + 70000.0f);
            Float4 smallest = splat(INFINITY);
            for (size_t k = 0; k < blockCount; ++k) {
                const Float4 y = luma[k];
                smallest = min4(smallest, max4(abs4(y - lo4), abs4(y - hi4)));
                tested[k] = max4(max4(lo4 - y, y - hi4), splat(0.0f));
            }
            return minLane(smallest);
        });
    }
    hasGrid_ = true;
}
