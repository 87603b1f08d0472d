/*
 * Repaints tiny single-colour regions in place, one pass at a time. A pass first labels every
 * opaque pixel by a flood fill from it, capped at the size limit. A region counts as big as soon
 * as it has limit + 1 pixels or reaches a pixel already labelled big. Small regions are kept as
 * runs in smallPixels, delimited by smallStarts. Each small region then tallies the colours of its
 * big neighbours into a Decision, and pixels are written only after every decision is made. A
 * repaint therefore cannot affect another choice in the same pass. removeSmallPatches repeats
 * passes because a repaint changes which regions exist.
 */
#include "core/small_patch_removal.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/image_records.h"

namespace {

constexpr int maxPatchSize = 4;

// Collecting marks the pixels of the current search so that none is added twice. When the search
// ends, each of them becomes BigRegion or SmallRegion.
enum class PixelState : uint8_t { Unvisited = 0, BigRegion = 1, SmallRegion = 2, Transparent = 3, Collecting = 4 };
using enum PixelState;

// Left, right, up, down; -1 where a neighbour does not exist.
void neighboursOf(size_t index, int width, int height, bool wrap, int64_t out[4]) {
    // For example, with width 5, index 12 gives x 2 and y 2.
    const int x = int(index % size_t(width));
    const int y = int(index / size_t(width));
    const int64_t rowStart = int64_t(y) * width;
    if (x > 0) out[0] = rowStart + x - 1;
    else out[0] = wrap ? rowStart + width - 1 : -1;
    if (x < width - 1) out[1] = rowStart + x + 1;
    else out[1] = wrap ? rowStart : -1;
    if (y > 0) out[2] = int64_t(index) - width;
    else out[2] = wrap ? int64_t(height - 1) * width + x : -1;
    if (y < height - 1) out[3] = int64_t(index) + width;
    else out[3] = wrap ? x : -1;
}

// Packs R, G and B and ignores alpha, so opaque pixels that differ only in alpha share a region.
inline uint32_t colorKey(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }

struct Decision {
    size_t first;
    size_t last;
    uint32_t key;
};

}  // namespace

bool removeSmallPatchesPass(uint8_t* pixels, int width, int height, int maxSize, bool wrap) {
    const int limit = std::clamp(maxSize, 1, maxPatchSize);
    const size_t count = size_t(width) * size_t(height);
    std::vector<PixelState> state(count, Unvisited);
    std::vector<size_t> smallPixels;
    std::vector<size_t> smallStarts;

    for (size_t start = 0; start < count; ++start) {
        if (state[start] != Unvisited) continue;
        if (pixels[start * 4 + 3] == 0) {
            state[start] = Transparent;
            continue;
        }
        const uint32_t key = colorKey(pixels + start * 4);
        // Sized for maxPatchSize. Because `limit` is at most 4 and the search stops when a further
        // pixel is found at count == limit, the buffer never overflows.
        size_t collected[maxPatchSize];
        int collectedCount = 1;
        collected[0] = start;
        state[start] = Collecting;
        bool big = false;
        for (int q = 0; q < collectedCount && !big; ++q) {
            int64_t next[4];
            neighboursOf(collected[q], width, height, wrap, next);
            for (int64_t n : next) {
                if (n < 0) continue;
                const uint8_t* p = pixels + size_t(n) * 4;
                if (p[3] == 0 || colorKey(p) != key) continue;
                const PixelState s = state[size_t(n)];
                if (s == Collecting) continue;
                // Reaching a big pixel of the same colour means this region is that big region.
                // With limit 2, a third matching pixel also makes it big.
                if (s == BigRegion || collectedCount == limit) {
                    big = true;
                    break;
                }
                collected[collectedCount++] = size_t(n);
                state[size_t(n)] = Collecting;
            }
        }
        // A big search may stop early, so the rest of its region stays Unvisited. Later starts
        // there soon reach a BigRegion pixel and are labelled big too.
        for (int i = 0; i < collectedCount; ++i) state[collected[i]] = big ? BigRegion : SmallRegion;
        if (!big) {
            smallStarts.push_back(smallPixels.size());
            smallPixels.insert(smallPixels.end(), collected, collected + collectedCount);
        }
    }
    // Sentinel entry: region r spans smallStarts[r] up to smallStarts[r + 1].
    smallStarts.push_back(smallPixels.size());

    std::vector<Decision> decisions;
    for (size_t region = 0; region + 1 < smallStarts.size(); ++region) {
        // At most 4 pixels x 4 neighbours.
        uint32_t keys[maxPatchSize * 4];
        int votes[maxPatchSize * 4];
        int entries = 0;
        for (size_t i = smallStarts[region]; i < smallStarts[region + 1]; ++i) {
            int64_t next[4];
            neighboursOf(smallPixels[i], width, height, wrap, next);
            for (int64_t n : next) {
                // Only big regions vote. Neighbours that are transparent, part of the region
                // itself or part of other small regions are skipped. A big pixel touching two
                // sides of the region votes twice, since the count is of pixel sides.
                if (n < 0 || state[size_t(n)] != BigRegion) continue;
                const uint32_t key = colorKey(pixels + size_t(n) * 4);
                int e = 0;
                while (e < entries && keys[e] != key) ++e;
                if (e == entries) {
                    keys[entries] = key;
                    votes[entries++] = 0;
                }
                ++votes[e];
            }
        }
        // A region bordered only by small regions or transparency keeps its colour in this pass.
        if (entries == 0) continue;
        int best = 0;
        for (int e = 1; e < entries; ++e)
            if (votes[e] > votes[best] || (votes[e] == votes[best] && keys[e] < keys[best])) best = e;
        decisions.push_back({smallStarts[region], smallStarts[region + 1], keys[best]});
    }

    for (const Decision& d : decisions) {
        for (size_t i = d.first; i < d.last; ++i) {
            uint8_t* p = pixels + smallPixels[i] * 4;
            // Only R, G and B are written, so alpha stays as it was.
            p[0] = uint8_t(d.key >> 16);
            p[1] = uint8_t(d.key >> 8);
            p[2] = uint8_t(d.key);
        }
    }
    return !decisions.empty();
}

void removeSmallPatches(Image& image, int maxSize, bool wrap) {
    if (maxSize < 1 || !isValidRgba8(image)) return;
    try {
        // At most four passes; the loop ends early after a pass that repaints nothing.
        for (int pass = 0; pass < 4; ++pass)
            if (!removeSmallPatchesPass(static_cast<uint8_t*>(image.data), image.width, image.height, maxSize, wrap)) break;
    } catch (const std::exception&) {
        // Out of memory: a pass only writes after all its decisions are made.
    }
}
