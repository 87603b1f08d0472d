// What the two palette generators share: the one pass over the images that
// counts their opaque pixels into a channel histogram and, while there are few
// enough, keeps their exact colours; the final dedupe and sort; and the
// vectorised nearest-centre search. Internal to palette generation.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/color_math.h"
#include "core/palette_generation.h"
#include "platform/image.h"

namespace PaletteGeneration {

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

// The common front: empty when nothing counts; the exact colours when there
// are few enough (done = true); otherwise the histogram for clustering.
struct HistogramFront {
    bool done = true;
    std::vector<Color> colors;
    ImageHistogram histogram;
};

// Counts the opaque pixels of the images into bins of `bits` bits a channel,
// keeping the distinct colours while there are at most `count`. Images
// without pixels or over the pixel limit are skipped, other layouts are read
// converted to RGBA8; rows of large images are counted on several threads,
// with the same result as on one.
HistogramFront runFront(std::span<const Image> images, int count, int bits);

// Removes later repeats, then sorts into palette order.
std::vector<Color> finishPalette(std::vector<Color> colors);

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

}  // namespace PaletteGeneration
