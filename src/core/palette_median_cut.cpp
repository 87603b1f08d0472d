// The colour limit's palette: median cut over a 5-bit histogram, then three
// OKLab refinement passes.
#include <algorithm>
#include <cmath>

#include "core/color_math.h"
#include "core/palette_generation_internal.h"
#include "core/parallel_rows.h"

namespace {

using PaletteGeneration::BinTotals;
using PaletteGeneration::CentreBlocks;
using PaletteGeneration::finishPalette;
using PaletteGeneration::HistogramFront;
using PaletteGeneration::runFront;

// Rounds each float channel to the nearest byte by adding 0.5 and truncating, clamped into 0..255;
// for example 254.6 becomes 255 and -3.0 becomes 0. Alpha is always 255.
Color byteColor(float r, float g, float b) {
    auto channel = [](float v) {
        const float c = v + 0.5f;
        return uint8_t(c > 0.0f ? (c < 255.0f ? c : 255.0f) : 0.0f);
    };
    return Color{channel(r), channel(g), channel(b), 255};
}

// Assigns every point to its nearest centre, rows of points split over
// threads; each point's result lands in its own slot, so the outcome does not
// depend on the thread count.
void assignNearest(const std::vector<Oklab>& points, const CentreBlocks& centres, std::vector<int>& owner,
                   std::vector<float>& distance) {
    // Points are grouped 256 to a row only so parallelRows has rows to split; the work estimate is
    // points times centres. For example, 1000 points make 4 rows, and the last row holds only 232
    // points.
    constexpr int pointsPerRow = 256;
    const int rows = int((points.size() + pointsPerRow - 1) / pointsPerRow);
    owner.resize(points.size());
    distance.resize(points.size());
    parallelRows(rows, int64_t(points.size()) * int64_t(centres.count), [&](int firstRow, int lastRow) {
        // The last row may be partial, so its end is clamped to the point count.
        const size_t end = std::min(points.size(), size_t(lastRow) * pointsPerRow);
        for (size_t i = size_t(firstRow) * pointsPerRow; i < end; ++i)
            owner[i] = centres.nearest(points[i], distance[i]);
    });
}

// Counts stay 64-bit: many large frames can put more than 2^32 pixels into
// one bin.
struct CutEntry {
    // rgb is the bin's mean colour as 0..255 floats; count is the number of pixels it stands for.
    float rgb[3];
    uint64_t count;
};

// A half-open range [first, end) of the entries vector, with its widest channel, its pixel total
// and its split priority; a score of -1 marks a box that cannot be split.
struct CutBox {
    int first = 0;
    int end = 0;
    int axis = 0;
    double score = -1.0;
    uint64_t total = 0;
};

// Recomputes total, axis and score from the box's entries. Because the comparisons are strict, a
// tie in range goes to the lower channel (red, then green, then blue). The score is sqrt(total)
// times the widest range, so large, well-populated boxes split first; a box with one entry scores
// -1.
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

// Splits the highest-scoring box until count boxes exist or none can split, so fewer than count
// boxes can come back. Boxes always cover disjoint, contiguous ranges of entries, which is
// reordered in place; on equal scores the earliest box is picked.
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
        // Every remaining box holds a single entry.
        if (boxes[pick].score < 0.0) break;
        CutBox box = boxes[pick];
        const int axis = box.axis;
        // The stable sort keeps entries with equal channel values in their current order, so the
        // split does not depend on how the sort breaks ties.
        std::stable_sort(entries.begin() + box.first, entries.begin() + box.end,
                         [axis](const CutEntry& p, const CutEntry& q) { return p.rgb[axis] < q.rgb[axis]; });
        // k is the first index at which the weight of entries before it reaches half the box
        // total, capped at end - 1 so both halves keep at least one entry. With counts 1, 1, 10
        // the loop stops at k = 2, giving halves [0,2) and [2,3).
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
        // The lower half takes the picked box's slot and the upper half is appended, so this order
        // becomes the palette order.
        boxes[pick] = lower;
        boxes.push_back(upper);
    }
    return boxes;
}

// Accumulates count-weighted channel sums in double; the mean is each sum divided by weight.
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

// Builds the palette from a histogram front end and returns its colours directly when the front
// end reports done. Otherwise it runs median cut, starts each centre at its box's weighted mean,
// refines the centres three times and rounds them to bytes.
std::vector<Color> generatePaletteFromImage(std::span<const Image> images, int count) {
    count = std::clamp(count, 1, PaletteGeneration::maxColors);
    HistogramFront front = runFront(images, count, 5);
    if (front.done) return std::move(front.colors);

    // Bins hold channel sums, so dividing by count gives the bin's mean colour; empty bins are
    // skipped, so every entry has a nonzero weight.
    std::vector<CutEntry> entries;
    for (const BinTotals& bin : front.histogram.bins) {
        if (bin.count == 0) continue;
        const double inverse = 1.0 / double(bin.count);
        entries.push_back(CutEntry{{float(double(bin.r) * inverse), float(double(bin.g) * inverse),
                                    float(double(bin.b) * inverse)},
                                   bin.count});
    }
    // The histogram is no longer needed once it has been copied into entries, so its memory is
    // released before the cut.
    front.histogram.bins = {};

    const std::vector<CutBox> boxes = medianCut(entries, count);
    struct Centre {
        float rgb[3];
    };
    std::vector<Centre> centres;
    centres.reserve(boxes.size());
    // Every box is non-empty and every entry has a nonzero count, so weight is positive here.
    for (const CutBox& box : boxes) {
        MeanColor mean;
        for (int i = box.first; i < box.end; ++i) mean.add(entries[size_t(i)].rgb, double(entries[size_t(i)].count));
        centres.push_back(Centre{{float(mean.r / mean.weight), float(mean.g / mean.weight),
                                  float(mean.b / mean.weight)}});
    }

    // Entry colours are converted to OKLab once; centres are converted again on each pass because
    // they move.
    std::vector<Oklab> entryLab;
    entryLab.reserve(entries.size());
    for (const CutEntry& e : entries) entryLab.push_back(oklabFromSrgbFloat(e.rgb[0], e.rgb[1], e.rgb[2]));
    std::vector<Oklab> centreLab(centres.size());
    CentreBlocks blocks;
    std::vector<int> owner;
    std::vector<float> distance;
    std::vector<MeanColor> sums;
    // Each pass assigns every entry to its nearest centre in OKLab, then moves each centre to the
    // count-weighted mean of its entries, taken in sRGB floats.
    for (int iteration = 0; iteration < 3; ++iteration) {
        for (size_t c = 0; c < centres.size(); ++c)
            centreLab[c] = oklabFromSrgbFloat(centres[c].rgb[0], centres[c].rgb[1], centres[c].rgb[2]);
        blocks.assign(centreLab);
        assignNearest(entryLab, blocks, owner, distance);
        sums.assign(centres.size(), MeanColor{});
        for (size_t i = 0; i < entries.size(); ++i) sums[size_t(owner[i])].add(entries[i].rgb, double(entries[i].count));
        for (size_t c = 0; c < centres.size(); ++c) {
            const MeanColor& m = sums[c];
            // A centre that won no entries keeps its previous colour instead of dividing by zero.
            if (m.weight <= 0.0) continue;
            centres[c] = Centre{{float(m.r / m.weight), float(m.g / m.weight), float(m.b / m.weight)}};
        }
    }

    std::vector<Color> colors;
    colors.reserve(centres.size());
    for (const Centre& c : centres) colors.push_back(byteColor(c.rgb[0], c.rgb[1], c.rgb[2]));
    return finishPalette(std::move(colors));
}
