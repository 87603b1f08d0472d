// The palette-from-image tool's palette: k-means++ over a 6-bit histogram in
// OKLab with a fixed seed, then Lloyd iterations within a fixed budget.
#include <algorithm>
#include <cmath>
#include <random>

#include "core/color_math.h"
#include "core/palette_generation_internal.h"
#include "core/parallel_rows.h"
#include "core/srgb.h"

namespace {

using PaletteGeneration::BinTotals;
using PaletteGeneration::CentreBlocks;
using PaletteGeneration::finishPalette;
using PaletteGeneration::Float4;
using PaletteGeneration::HistogramFront;
using PaletteGeneration::Int4;
using PaletteGeneration::runFront;

inline float labDistance(const Oklab& p, const Oklab& q) {
    const float dL = p.L - q.L;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    return dL * dL + da * da + db * db;
}

// Points are kept four to a vector in sub-blocks of 64. Every weighted sum
// over them runs per sub-block (four interleaved lanes, then the lanes in
// order) and then over the sub-blocks in order, so no total depends on the
// thread count. Each sub-block also keeps its OKLab bounding box and its
// largest D: a candidate centre no nearer to the box than that largest D
// changes no point of it, and its sum is reused as it stands, which is the
// very same number the points would have given.
constexpr size_t subBlock = 64;
constexpr size_t vectorsPerSubBlock = subBlock / 4;
typedef double Double2 __attribute__((vector_size(16)));

// Four running sums of weight * value in double, one per lane.
struct LaneSums {
    Double2 low{0, 0}, high{0, 0};
    void add(Float4 weight, Float4 value) {
        low += Double2{weight[0], weight[1]} * Double2{value[0], value[1]};
        high += Double2{weight[2], weight[3]} * Double2{value[2], value[3]};
    }
    double total() const { return ((low[0] + low[1]) + high[0]) + high[1]; }
};

inline Float4 min4(Float4 x, Float4 y) { return x < y ? x : y; }
inline Float4 max4(Float4 x, Float4 y) { return x > y ? x : y; }

struct Box {
    Oklab lo, hi;
};

// Squared distance from a point to a box; never more than the squared
// distance to any point inside, also in float (every step rounds
// monotonically).
inline float boxDistance(const Box& box, const Oklab& c) {
    const float gL = std::max({box.lo.L - c.L, 0.0f, c.L - box.hi.L});
    const float ga = std::max({box.lo.a - c.a, 0.0f, c.a - box.hi.a});
    const float gb = std::max({box.lo.b - c.b, 0.0f, c.b - box.hi.b});
    return gL * gL + ga * ga + gb * gb;
}

// The test hook set to false evaluates every distance: no sub-block is passed over
// and no Lloyd assignment is skipped.
const bool& shortcuts = ProcessState::testHooks().kmeansShortcuts;

// Padding points have weight 0 and D 0, so they add exactly nothing.
struct KmeansState {
    size_t count = 0;
    std::vector<Oklab> points;
    std::vector<Float4> L, a, b, weight, nearest;  // nearest: D, squared distance to the nearest centre
    std::vector<Box> boxes;                        // per sub-block
    std::vector<double> sums;                      // weight * D per sub-block
    std::vector<float> largest;                    // largest D per sub-block
    std::vector<Oklab> centres;
    int64_t operations = 0;

    size_t subBlocks() const { return boxes.size(); }
    size_t firstVector(size_t sb) const { return sb * vectorsPerSubBlock; }
    size_t endVector(size_t sb) const { return std::min(L.size(), (sb + 1) * vectorsPerSubBlock); }
};

inline Float4 distance4(const KmeansState& s, size_t k, const Oklab& c) {
    const Float4 dL = s.L[k] - c.L, da = s.a[k] - c.a, db = s.b[k] - c.b;
    return dL * dL + da * da + db * db;
}

void layOutPoints(KmeansState& s, const std::vector<float>& weights) {
    s.count = s.points.size();
    const size_t vectors = (s.count + 3) / 4;
    const Float4 zero{0, 0, 0, 0};
    s.L.assign(vectors, zero);
    s.a.assign(vectors, zero);
    s.b.assign(vectors, zero);
    s.weight.assign(vectors, zero);
    s.nearest.assign(vectors, zero);
    for (size_t i = 0; i < s.count; ++i) {
        s.L[i / 4][i % 4] = s.points[i].L;
        s.a[i / 4][i % 4] = s.points[i].a;
        s.b[i / 4][i % 4] = s.points[i].b;
        s.weight[i / 4][i % 4] = weights[i];
    }
    const size_t subBlocks = (s.count + subBlock - 1) / subBlock;
    s.boxes.resize(subBlocks);
    for (size_t sb = 0; sb < subBlocks; ++sb) {
        Box box{s.points[sb * subBlock], s.points[sb * subBlock]};
        for (size_t i = sb * subBlock; i < std::min(s.count, (sb + 1) * subBlock); ++i) {
            const Oklab& p = s.points[i];
            box.lo = Oklab{std::min(box.lo.L, p.L), std::min(box.lo.a, p.a), std::min(box.lo.b, p.b)};
            box.hi = Oklab{std::max(box.hi.L, p.L), std::max(box.hi.a, p.a), std::max(box.hi.b, p.b)};
        }
        s.boxes[sb] = box;
    }
    s.sums.assign(subBlocks, 0.0);
    s.largest.assign(subBlocks, 0.0f);
}

// Weighted potential of each candidate: the sum of weight * min(D, distance
// to the candidate). The work measure is the distance evaluations, so a
// typical round stays on the calling thread.
std::vector<double> potentials(const KmeansState& s, const std::vector<size_t>& candidates) {
    const size_t subBlocks = s.subBlocks();
    const size_t t = candidates.size();
    std::vector<double> partial(subBlocks * t, 0.0);
    parallelRows(int(subBlocks), int64_t(s.count) * int64_t(t), [&](int first, int last) {
        for (size_t sb = size_t(first); sb < size_t(last); ++sb)
            for (size_t c = 0; c < t; ++c) {
                const Oklab centre = s.points[candidates[c]];
                if (shortcuts && boxDistance(s.boxes[sb], centre) >= s.largest[sb]) {
                    partial[sb * t + c] = s.sums[sb];
                    continue;
                }
                LaneSums lanes;
                for (size_t k = s.firstVector(sb); k < s.endVector(sb); ++k)
                    lanes.add(s.weight[k], min4(s.nearest[k], distance4(s, k, centre)));
                partial[sb * t + c] = lanes.total();
            }
    });
    std::vector<double> total(t, 0.0);
    for (size_t sb = 0; sb < subBlocks; ++sb)
        for (size_t c = 0; c < t; ++c) total[c] += partial[sb * t + c];
    return total;
}

// Lowers D to the distance to a new centre (sets it, when `first`) and
// refreshes the sub-block sums; returns the total.
double lowerDistances(KmeansState& s, const Oklab& centre, bool first) {
    parallelRows(int(s.subBlocks()), int64_t(s.count), [&](int firstBlock, int lastBlock) {
        for (size_t sb = size_t(firstBlock); sb < size_t(lastBlock); ++sb) {
            if (!first && shortcuts && boxDistance(s.boxes[sb], centre) >= s.largest[sb]) continue;
            LaneSums lanes;
            Float4 largest{0, 0, 0, 0};
            for (size_t k = s.firstVector(sb); k < s.endVector(sb); ++k) {
                const Float4 d = distance4(s, k, centre);
                Float4 nearest = first ? d : min4(s.nearest[k], d);
                nearest = s.weight[k] > 0.0f ? nearest : Float4{0, 0, 0, 0};  // padding stays at 0
                s.nearest[k] = nearest;
                largest = max4(largest, nearest);
                lanes.add(s.weight[k], nearest);
            }
            s.sums[sb] = lanes.total();
            s.largest[sb] = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
        }
    });
    double total = 0.0;
    for (double p : s.sums) total += p;
    return total;
}

inline float nearestOf(const KmeansState& s, size_t i) { return s.nearest[i / 4][i % 4]; }
inline float weightOf(const KmeansState& s, size_t i) { return s.weight[i / 4][i % 4]; }

// Draws a point with probability weight * D: walks the points subtracting
// weight * D and takes the first whose remainder is <= 0 and whose D is
// above 0. Whole sub-blocks whose sum leaves the remainder above 0 are
// passed in one step.
size_t drawWeighted(const KmeansState& s, double target) {
    double left = target;
    const size_t subBlocks = s.subBlocks();
    size_t sb = 0;
    while (sb + 1 < subBlocks && left - s.sums[sb] > 0.0) left -= s.sums[sb++];
    for (size_t i = sb * subBlock; i < s.count; ++i) {
        const float d = nearestOf(s, i);
        left -= double(weightOf(s, i)) * double(d);
        if (d > 0.0f && left <= 0.0) return i;
    }
    for (size_t i = s.count; i-- > 0;)
        if (nearestOf(s, i) > 0.0f) return i;
    return 0;
}

void seedCentres(KmeansState& s, int k) {
    std::mt19937 rng(PaletteGeneration::kmeansSeed);
    auto unit = [&rng] { return double(rng()) * (1.0 / 4294967296.0); };
    const size_t n = s.count;

    double weightSum = 0.0;
    for (size_t i = 0; i < n; ++i) weightSum += double(weightOf(s, i));
    double remainder = unit() * weightSum;
    size_t first = n - 1;
    for (size_t i = 0; i < n; ++i) {
        remainder -= double(weightOf(s, i));
        if (remainder <= 0.0) {
            first = i;
            break;
        }
    }
    s.centres.push_back(s.points[first]);
    double total = lowerDistances(s, s.centres[0], true);
    s.operations += int64_t(n);

    const int trials = k <= 1 ? 2 : 2 + int(std::floor(std::log2(double(k))));
    std::vector<size_t> candidates(static_cast<size_t>(trials));
    while (int(s.centres.size()) < k && total > 0.0) {
        for (size_t& candidate : candidates) candidate = drawWeighted(s, unit() * total);
        const std::vector<double> potential = potentials(s, candidates);
        s.operations += int64_t(n) * int64_t(candidates.size());
        size_t best = 0;
        for (size_t t = 1; t < candidates.size(); ++t)
            if (potential[t] < potential[best]) best = t;
        s.centres.push_back(s.points[candidates[best]]);
        total = lowerDistances(s, s.centres.back(), false);
        s.operations += int64_t(n);
    }
}

// The two nearest centres of a point: the nearest (first on ties) with its
// squared distance, and the squared distance of the next one.
struct NearestTwo {
    int index = 0;
    float best = 1e30f;
    float second = INFINITY;
};

NearestTwo nearestTwo(const CentreBlocks& centres, const Oklab& p) {
    const Float4 pL{p.L, p.L, p.L, p.L}, pa{p.a, p.a, p.a, p.a}, pb{p.b, p.b, p.b, p.b};
    Float4 best{1e30f, 1e30f, 1e30f, 1e30f};
    Float4 second{INFINITY, INFINITY, INFINITY, INFINITY};
    Int4 bestIndex{-1, -1, -1, -1};
    Int4 index{0, 1, 2, 3};
    const Int4 step{4, 4, 4, 4};
    for (size_t k = 0; k < centres.L.size(); ++k) {
        const Float4 dL = centres.L[k] - pL, da = centres.a[k] - pa, db = centres.b[k] - pb;
        const Float4 d = dL * dL + da * da + db * db;
        const Int4 closer = d < best;
        second = closer ? best : min4(second, d);
        best = closer ? d : best;
        bestIndex = closer ? index : bestIndex;
        index += step;
    }
    NearestTwo out;
    int lane = -1;
    for (int l = 0; l < 4; ++l) {
        if (bestIndex[l] < 0) continue;
        if (lane < 0 || best[l] < out.best || (best[l] == out.best && bestIndex[l] < out.index)) {
            lane = l;
            out.best = best[l];
            out.index = bestIndex[l];
        }
    }
    if (lane < 0) {
        out.index = 0;
        return out;
    }
    for (int l = 0; l < 4; ++l) {
        out.second = std::min(out.second, second[l]);
        if (l != lane) out.second = std::min(out.second, best[l]);
    }
    return out;
}

// Lloyd iterations with Hamerly's bounds: a point keeps its centre without
// a full scan when its distance to that centre is below half the gap to the
// centre's nearest neighbour, or below a lower bound on its distance to every
// other centre. Both tests keep a margin far above the float rounding of the
// bounds, so a kept centre is strictly nearest and the assignment is exactly
// that of a full scan, ties included.
void lloydIterations(KmeansState& s) {
    const size_t n = s.count;
    const size_t k = s.centres.size();
    std::vector<int> owner(n, 0), previousOwner;
    std::vector<float> distance(n, 0.0f);
    std::vector<float> lower(n, 0.0f);  // bound on the distance to every centre but the owner
    std::vector<float> halfGap(k, 0.0f);
    std::vector<float> move(k, 0.0f);
    CentreBlocks blocks;
    constexpr int pointsPerRow = 256;
    const int rows = int((n + pointsPerRow - 1) / pointsPerRow);
    for (int iteration = 0; iteration < PaletteGeneration::kmeansMaxIterations; ++iteration) {
        const int64_t cost = int64_t(k) * int64_t(n);
        if (s.operations + cost > PaletteGeneration::kmeansBudget) break;
        s.operations += cost;
        blocks.assign(s.centres);
        const bool bounded = shortcuts && iteration > 0;
        if (bounded) {
            parallelRows(int(k), int64_t(k) * int64_t(k), [&](int first, int last) {
                for (int c = first; c < last; ++c) {
                    float gap = INFINITY;
                    for (size_t o = 0; o < k; ++o)
                        if (o != size_t(c)) gap = std::min(gap, labDistance(s.centres[size_t(c)], s.centres[o]));
                    halfGap[size_t(c)] = 0.5f * std::sqrt(gap);
                }
            });
        }
        parallelRows(rows, int64_t(n) * int64_t(k), [&](int firstRow, int lastRow) {
            const size_t end = std::min(n, size_t(lastRow) * pointsPerRow);
            for (size_t i = size_t(firstRow) * pointsPerRow; i < end; ++i) {
                if (bounded) {
                    const float d = labDistance(s.centres[size_t(owner[i])], s.points[i]);
                    const float limit = std::max(halfGap[size_t(owner[i])], lower[i]);
                    if (std::sqrt(d) * 1.0001f + 2e-5f < limit) {
                        distance[i] = d;
                        continue;
                    }
                }
                const NearestTwo two = nearestTwo(blocks, s.points[i]);
                owner[i] = two.index;
                distance[i] = two.best;
                lower[i] = std::sqrt(two.second);
            }
        });
        size_t farthest = 0;
        for (size_t i = 1; i < n; ++i)
            if (distance[i] > distance[farthest]) farthest = i;
        if (iteration > 0 && owner == previousOwner) break;
        previousOwner = owner;

        struct Sum {
            double L = 0, a = 0, b = 0, w = 0;
        };
        std::vector<Sum> sums(k);
        for (size_t i = 0; i < n; ++i) {
            Sum& sum = sums[size_t(owner[i])];
            const double w = double(weightOf(s, i));
            sum.L += double(s.points[i].L) * w;
            sum.a += double(s.points[i].a) * w;
            sum.b += double(s.points[i].b) * w;
            sum.w += w;
        }
        size_t fastest = 0;
        for (size_t c = 0; c < k; ++c) {
            const Sum& sum = sums[c];
            const Oklab moved = sum.w > 0.0 ? Oklab{float(sum.L / sum.w), float(sum.a / sum.w), float(sum.b / sum.w)}
                                            : s.points[farthest];
            move[c] = std::sqrt(labDistance(moved, s.centres[c])) * 1.0001f + 1e-6f;
            s.centres[c] = moved;
            if (move[c] > move[fastest]) fastest = c;
        }
        float secondFastest = 0.0f;
        for (size_t c = 0; c < k; ++c)
            if (c != fastest) secondFastest = std::max(secondFastest, move[c]);
        // Every other centre came at most its own move nearer.
        for (size_t i = 0; i < n; ++i)
            lower[i] -= size_t(owner[i]) == fastest ? secondFastest : move[fastest];
    }
}
}  // namespace

namespace PaletteGeneration {
}  // namespace PaletteGeneration

std::vector<Color> generatePaletteFromImages(std::span<const Image> images, int count) {
    count = std::clamp(count, 1, PaletteGeneration::maxColors);
    HistogramFront front = runFront(images, count, 6);
    if (front.done) return std::move(front.colors);

    KmeansState state;
    std::vector<float> weights;
    for (const BinTotals& bin : front.histogram.bins) {
        if (bin.count == 0) continue;
        const double inverse = 1.0 / double(bin.count);
        state.points.push_back(oklabFromSrgbFloat(float(double(bin.r) * inverse), float(double(bin.g) * inverse),
                                                  float(double(bin.b) * inverse)));
        weights.push_back(float(bin.count));
    }
    front.histogram.bins = {};
    layOutPoints(state, weights);
    const int k = int(std::min(state.points.size(), size_t(count)));
    seedCentres(state, k);
    lloydIterations(state);

    std::vector<Color> colors;
    colors.reserve(state.centres.size());
    for (const Oklab& centre : state.centres) {
        const Vec3 linear = srgbFromOklab(centre);
        auto encode = [](float v) { return linearToSrgb8(std::clamp(v, 0.0f, 1.0f)); };
        colors.push_back(Color{encode(linear.x), encode(linear.y), encode(linear.z), 255});
    }
    return finishPalette(std::move(colors));
}
