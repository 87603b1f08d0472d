#include "core/palette_generation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

#include "core/image_records.h"
#include "core/parallel_rows.h"
#include "core/srgb.h"
#include "core/color_math.h"

namespace PaletteGeneration {

bool paletteOrderLess(Color a, Color b) {
    const float la = 0.2126f * float(a.r) + 0.7152f * float(a.g) + 0.0722f * float(a.b);
    const float lb = 0.2126f * float(b.r) + 0.7152f * float(b.g) + 0.0722f * float(b.b);
    if (la != lb) return la < lb;
    if (a.r != b.r) return a.r < b.r;
    if (a.g != b.g) return a.g < b.g;
    return a.b < b.b;
}

void sortPaletteOrder(std::vector<Color>& colors) {
    std::stable_sort(colors.begin(), colors.end(), paletteOrderLess);
}

}  // namespace PaletteGeneration

namespace {

using PaletteGeneration::minAlpha;

// Open-addressing set of 24-bit RGB values that gives up once it would hold
// more than `limit` values.
class BoundedColorSet {
public:
    explicit BoundedColorSet(int limit) : limit_(size_t(limit)) {
        size_t capacity = 64;
        while (capacity < 4 * (limit_ + 1)) capacity *= 2;
        slots_.assign(capacity, empty);
        mask_ = capacity - 1;
    }

    // False once the set has overflowed (it stays overflowed).
    bool insert(uint32_t rgb) {
        if (overflow_) return false;
        size_t i = (rgb * 2654435761u) & mask_;
        while (slots_[i] != empty) {
            if (slots_[i] == rgb) return true;
            i = (i + 1) & mask_;
        }
        if (size_ == limit_) {
            overflow_ = true;
            return false;
        }
        slots_[i] = rgb;
        ++size_;
        return true;
    }

    bool overflow() const { return overflow_; }

    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (uint32_t v : slots_)
            if (v != empty) visit(v);
    }

private:
    static constexpr uint32_t empty = 0xFFFFFFFFu;
    std::vector<uint32_t> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
    size_t limit_;
    bool overflow_ = false;
};

struct BinTotals {
    uint64_t count = 0;
    uint64_t r = 0, g = 0, b = 0;
};

// What one pass over the images gathers: the channel histogram and, while
// there are few enough, the exact distinct colours.
struct ImageHistogram {
    std::vector<BinTotals> bins;
    uint64_t counted = 0;
    bool tooManyColors = false;
    std::vector<Color> distinct;  // only when !tooManyColors
};

// An RGBA8 view of an image, converting a copy when needed.
class Rgba8View {
public:
    explicit Rgba8View(const Image& image) {
        if (!image.data || image.width < 1 || image.height < 1 ||
            int64_t(image.width) * image.height > ImageLimits::maxPixels)
            return;
        if (image.format == PixelFormat::Rgba8) {
            view_ = image;
            return;
        }
        converted_.reset(ImageOps::copy(image));
        if (converted_.image.data) ImageOps::convert(converted_.image, PixelFormat::Rgba8);
        if (converted_.image.data && converted_.image.format == PixelFormat::Rgba8) view_ = converted_.image;
    }

    const Image& image() const { return view_; }
    bool usable() const { return view_.data != nullptr; }

private:
    Image view_{};
    OwnedImage converted_;
};

ImageHistogram buildHistogram(std::span<const Image> images, int bits, int limit) {
    const int shift = 8 - bits;
    const size_t binCount = size_t(1) << (3 * bits);
    ImageHistogram out;
    out.bins.assign(binCount, BinTotals{});
    BoundedColorSet distinct(limit);
    std::atomic<bool> tooMany{false};
    std::mutex mergeMutex;

    for (const Image& source : images) {
        const Rgba8View view(source);
        if (!view.usable()) continue;
        const Image& image = view.image();
        const size_t width = size_t(image.width);
        const uint8_t* pixels = static_cast<const uint8_t*>(image.data);
        parallelRows(image.height, int64_t(image.width) * image.height, [&](int firstRow, int lastRow) {
            // 32-bit sums stay exact for 2^24 pixels, after which they are
            // flushed into the shared 64-bit totals.
            struct LocalBin {
                uint32_t count, r, g, b;
            };
            std::vector<LocalBin> local(binCount, LocalBin{0, 0, 0, 0});
            BoundedColorSet localDistinct(limit);
            bool collecting = !tooMany.load(std::memory_order_relaxed);
            uint64_t sinceFlush = 0;
            uint64_t countedHere = 0;
            auto flush = [&] {
                std::lock_guard<std::mutex> lock(mergeMutex);
                for (size_t i = 0; i < binCount; ++i) {
                    LocalBin& l = local[i];
                    if (l.count == 0) continue;
                    BinTotals& t = out.bins[i];
                    t.count += l.count;
                    t.r += l.r;
                    t.g += l.g;
                    t.b += l.b;
                    l = LocalBin{0, 0, 0, 0};
                }
                sinceFlush = 0;
            };
            uint32_t previous = 0xFFFFFFFFu;
            for (int y = firstRow; y < lastRow; ++y) {
                if (sinceFlush + width > (uint64_t(1) << 24)) flush();
                if (collecting && tooMany.load(std::memory_order_relaxed)) collecting = false;
                const uint8_t* px = pixels + size_t(y) * width * 4;
                for (size_t x = 0; x < width; ++x, px += 4) {
                    if (px[3] < minAlpha) continue;
                    const uint32_t r = px[0], g = px[1], b = px[2];
                    LocalBin& bin = local[(r >> shift) << (2 * bits) | (g >> shift) << bits | (b >> shift)];
                    ++bin.count;
                    bin.r += r;
                    bin.g += g;
                    bin.b += b;
                    ++sinceFlush;
                    ++countedHere;
                    if (!collecting) continue;
                    const uint32_t rgb = r << 16 | g << 8 | b;
                    if (rgb == previous) continue;
                    previous = rgb;
                    if (!localDistinct.insert(rgb)) {
                        collecting = false;
                        tooMany.store(true, std::memory_order_relaxed);
                    }
                }
            }
            flush();
            std::lock_guard<std::mutex> lock(mergeMutex);
            out.counted += countedHere;
            if (collecting && !tooMany.load(std::memory_order_relaxed)) {
                localDistinct.forEach([&](uint32_t rgb) {
                    if (!distinct.insert(rgb)) tooMany.store(true, std::memory_order_relaxed);
                });
            }
        });
    }
    out.tooManyColors = tooMany.load() || distinct.overflow();
    if (!out.tooManyColors)
        distinct.forEach([&](uint32_t rgb) {
            out.distinct.push_back(Color{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
        });
    return out;
}

// The common front: empty when nothing counts; the exact colours when there
// are few enough (done = true); otherwise the histogram for clustering.
struct Front {
    bool done = true;
    std::vector<Color> colors;
    ImageHistogram histogram;
};

Front runFront(std::span<const Image> images, int count, int bits) {
    Front front;
    front.histogram = buildHistogram(images, bits, count);
    if (front.histogram.counted == 0) return front;
    if (!front.histogram.tooManyColors) {
        front.colors = std::move(front.histogram.distinct);
        PaletteGeneration::sortPaletteOrder(front.colors);
        return front;
    }
    front.done = false;
    return front;
}

Color byteColor(float r, float g, float b) {
    auto channel = [](float v) {
        const float c = v + 0.5f;
        return uint8_t(c > 0.0f ? (c < 255.0f ? c : 255.0f) : 0.0f);
    };
    return Color{channel(r), channel(g), channel(b), 255};
}

// Removes later repeats, then sorts.
std::vector<Color> finishPalette(std::vector<Color> colors) {
    std::vector<Color> unique;
    unique.reserve(colors.size());
    for (const Color& c : colors)
        if (std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(c);
    PaletteGeneration::sortPaletteOrder(unique);
    return unique;
}

// Nearest-centre search shared by both clusterings: centres four to a block
// (GCC/Clang vector extensions), padding lanes infinitely far. Each lane keeps
// its first strictly smallest distance and the lanes are then merged by
// distance and index, which is exactly the first smallest of a plain scan.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

struct CentreBlocks {
    std::vector<Float4> L, a, b;
    size_t count = 0;

    void assign(const std::vector<Oklab>& centres) {
        count = centres.size();
        const size_t blocks = (count + 3) / 4;
        const Float4 far{1e30f, 1e30f, 1e30f, 1e30f};
        const Float4 zero{0, 0, 0, 0};
        L.assign(blocks, far);
        a.assign(blocks, zero);
        b.assign(blocks, zero);
        for (size_t i = 0; i < count; ++i) {
            L[i / 4][i % 4] = centres[i].L;
            a[i / 4][i % 4] = centres[i].a;
            b[i / 4][i % 4] = centres[i].b;
        }
    }

    // Index of the nearest centre (first on ties) and its squared distance.
    // The search starts from 1e30, as a plain scan would; padding lanes sit
    // at a squared distance of about 1e60, which never wins.
    int nearest(const Oklab& p, float& distance) const {
        const Float4 pL{p.L, p.L, p.L, p.L}, pa{p.a, p.a, p.a, p.a}, pb{p.b, p.b, p.b, p.b};
        Float4 best{1e30f, 1e30f, 1e30f, 1e30f};
        Int4 bestIndex{-1, -1, -1, -1};
        Int4 index{0, 1, 2, 3};
        const Int4 step{4, 4, 4, 4};
        for (size_t k = 0; k < L.size(); ++k) {
            const Float4 dL = L[k] - pL, da = a[k] - pa, db = b[k] - pb;
            const Float4 d = dL * dL + da * da + db * db;
            const Int4 closer = d < best;
            best = closer ? d : best;
            bestIndex = closer ? index : bestIndex;
            index += step;
        }
        int winner = -1;
        float winnerDistance = 1e30f;
        for (int lane = 0; lane < 4; ++lane) {
            if (bestIndex[lane] < 0) continue;
            if (winner < 0 || best[lane] < winnerDistance ||
                (best[lane] == winnerDistance && bestIndex[lane] < winner)) {
                winner = bestIndex[lane];
                winnerDistance = best[lane];
            }
        }
        // Nothing below 1e30 (only with absurd inputs): a plain scan keeps
        // its initial answer, the first centre.
        if (winner < 0) winner = 0;
        distance = winnerDistance;
        return winner;
    }
};

inline float labDistance(const Oklab& p, const Oklab& q) {
    const float dL = p.L - q.L;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    return dL * dL + da * da + db * db;
}

// Assigns every point to its nearest centre, rows of points split over
// threads; each point's result lands in its own slot, so the outcome does not
// depend on the thread count.
void assignNearest(const std::vector<Oklab>& points, const CentreBlocks& centres, std::vector<int>& owner,
                   std::vector<float>& distance) {
    constexpr int pointsPerRow = 256;
    const int rows = int((points.size() + pointsPerRow - 1) / pointsPerRow);
    owner.resize(points.size());
    distance.resize(points.size());
    parallelRows(rows, int64_t(points.size()) * int64_t(centres.count), [&](int firstRow, int lastRow) {
        const size_t end = std::min(points.size(), size_t(lastRow) * pointsPerRow);
        for (size_t i = size_t(firstRow) * pointsPerRow; i < end; ++i)
            owner[i] = centres.nearest(points[i], distance[i]);
    });
}

// ---- median cut ----

// Counts stay 64-bit: many large frames can put more than 2^32 pixels into
// one bin.
struct CutEntry {
    float rgb[3];
    uint64_t count;
};

struct CutBox {
    int first = 0;
    int end = 0;
    int axis = 0;
    double score = -1.0;
    uint64_t total = 0;
};

void measureBox(CutBox& box, const std::vector<CutEntry>& entries) {
    float lo[3] = {255.0f, 255.0f, 255.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    box.total = 0;
    for (int i = box.first; i < box.end; ++i) {
        const CutEntry& e = entries[size_t(i)];
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], e.rgb[c]);
            hi[c] = std::max(hi[c], e.rgb[c]);
        }
        box.total += e.count;
    }
    const float range[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    box.axis = range[1] > range[0] ? 1 : 0;
    if (range[2] > range[box.axis]) box.axis = 2;
    box.score = box.end - box.first <= 1 ? -1.0 : std::sqrt(double(box.total)) * double(range[box.axis]);
}

std::vector<CutBox> medianCut(std::vector<CutEntry>& entries, int count) {
    std::vector<CutBox> boxes;
    boxes.reserve(size_t(count));
    CutBox all;
    all.end = int(entries.size());
    measureBox(all, entries);
    boxes.push_back(all);
    while (int(boxes.size()) < count) {
        size_t pick = 0;
        for (size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].score > boxes[pick].score) pick = i;
        if (boxes[pick].score < 0.0) break;
        CutBox box = boxes[pick];
        const int axis = box.axis;
        std::stable_sort(entries.begin() + box.first, entries.begin() + box.end,
                         [axis](const CutEntry& p, const CutEntry& q) { return p.rgb[axis] < q.rgb[axis]; });
        int k = box.first + 1;
        uint64_t cumulative = 0;
        for (; k < box.end - 1; ++k) {
            cumulative += entries[size_t(k - 1)].count;
            if (2 * cumulative >= box.total) break;
        }
        CutBox lower = box, upper = box;
        lower.end = k;
        upper.first = k;
        measureBox(lower, entries);
        measureBox(upper, entries);
        boxes[pick] = lower;
        boxes.push_back(upper);
    }
    return boxes;
}

struct MeanColor {
    double r = 0, g = 0, b = 0, weight = 0;
    void add(const float rgb[3], double w) {
        r += double(rgb[0]) * w;
        g += double(rgb[1]) * w;
        b += double(rgb[2]) * w;
        weight += w;
    }
};

}  // namespace

std::vector<Color> generatePaletteFromImage(std::span<const Image> images, int count) {
    count = std::clamp(count, 1, PaletteGeneration::maxColors);
    Front front = runFront(images, count, 5);
    if (front.done) return std::move(front.colors);

    std::vector<CutEntry> entries;
    for (const BinTotals& bin : front.histogram.bins) {
        if (bin.count == 0) continue;
        const double inverse = 1.0 / double(bin.count);
        entries.push_back(CutEntry{{float(double(bin.r) * inverse), float(double(bin.g) * inverse),
                                    float(double(bin.b) * inverse)},
                                   bin.count});
    }
    front.histogram.bins = {};

    const std::vector<CutBox> boxes = medianCut(entries, count);
    struct Centre {
        float rgb[3];
    };
    std::vector<Centre> centres;
    centres.reserve(boxes.size());
    for (const CutBox& box : boxes) {
        MeanColor mean;
        for (int i = box.first; i < box.end; ++i) mean.add(entries[size_t(i)].rgb, double(entries[size_t(i)].count));
        centres.push_back(Centre{{float(mean.r / mean.weight), float(mean.g / mean.weight),
                                  float(mean.b / mean.weight)}});
    }

    std::vector<Oklab> entryLab;
    entryLab.reserve(entries.size());
    for (const CutEntry& e : entries) entryLab.push_back(oklabFromSrgbFloat(e.rgb[0], e.rgb[1], e.rgb[2]));
    std::vector<Oklab> centreLab(centres.size());
    CentreBlocks blocks;
    std::vector<int> owner;
    std::vector<float> distance;
    std::vector<MeanColor> sums;
    for (int iteration = 0; iteration < 3; ++iteration) {
        for (size_t c = 0; c < centres.size(); ++c)
            centreLab[c] = oklabFromSrgbFloat(centres[c].rgb[0], centres[c].rgb[1], centres[c].rgb[2]);
        blocks.assign(centreLab);
        assignNearest(entryLab, blocks, owner, distance);
        sums.assign(centres.size(), MeanColor{});
        for (size_t i = 0; i < entries.size(); ++i) sums[size_t(owner[i])].add(entries[i].rgb, double(entries[i].count));
        for (size_t c = 0; c < centres.size(); ++c) {
            const MeanColor& m = sums[c];
            if (m.weight <= 0.0) continue;
            centres[c] = Centre{{float(m.r / m.weight), float(m.g / m.weight), float(m.b / m.weight)}};
        }
    }

    std::vector<Color> colors;
    colors.reserve(centres.size());
    for (const Centre& c : centres) colors.push_back(byteColor(c.rgb[0], c.rgb[1], c.rgb[2]));
    return finishPalette(std::move(colors));
}

namespace {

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

// False (a test hook) evaluates every distance: no sub-block is passed over
// and no Lloyd assignment is skipped.
bool shortcuts = true;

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
bool& exactShortcutsEnabled() { return shortcuts; }
}  // namespace PaletteGeneration

std::vector<Color> generatePaletteFromImages(std::span<const Image> images, int count) {
    count = std::clamp(count, 1, PaletteGeneration::maxColors);
    Front front = runFront(images, count, 6);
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
