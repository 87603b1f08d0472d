/*
 * Packs rectangles by the maximal-rectangles method. Free space is a list of possibly overlapping
 * FreeRects, and each placement splits every free rectangle it touches through splitFreeRect.
 * packRects checks the sizes, builds three orders and a set of sheet widths, and calls runPass for
 * each order, rule and width. One free list and one layout buffer are reused across passes. A pass
 * stops early once its used extent exceeds the best area so far. The kept layout has the smallest
 * used area, then the smallest width-height difference.
 */
#include "io/rect_packer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace RectPacker {
namespace {

// BottomLeft places each rectangle where its bottom edge is lowest, then leftmost. BestShortSide
// places it where the smaller leftover side is least, then the larger one.
enum class Rule { BottomLeft, BestShortSide };

bool contains(const FreeRect& outer, const FreeRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// One complete pass on a sheet of the given size, its placements and extent
// in `pass` (whose positions hold one entry per size); false when some
// rectangle found no place.
bool runPass(const std::vector<PackSize>& sizes, const std::vector<int>& order, PackSize sheet, Rule rule,
             int64_t giveUpAbove, std::vector<FreeRect>& freeRects, PackedLayout& pass) {
    // The free list is reset to the whole sheet here, so the caller's vector is only reused
    // storage.
    freeRects.assign(1, FreeRect{0, 0, sheet.width, sheet.height});
    std::vector<PackPoint>& positions = pass.positions;
    int32_t usedW = 0, usedH = 0;
    for (int index : order) {
        const int32_t w = sizes[size_t(index)].width;
        const int32_t h = sizes[size_t(index)].height;
        int best = -1;
        int64_t bestA = 0, bestB = 0;
        for (size_t i = 0; i < freeRects.size(); ++i) {
            const FreeRect& f = freeRects[i];
            if (f.width < w || f.height < h) continue;
            int64_t a, b;
            if (rule == Rule::BottomLeft) {
                // Example: a 10x5 rectangle scores 5 in a free rect at y=0 and 8 at y=3, so y=0
                // wins. Equal bottoms fall to the smaller x.
                a = int64_t(f.y) + h;
                b = f.x;
            } else {
                // Example: 10x5 in a 12x20 free rect leaves 2 and 15, scoring (2, 15).
                const int64_t dw = f.width - w, dh = f.height - h;
                a = std::min(dw, dh);
                b = std::max(dw, dh);
            }
            // A tie on both keys keeps the earliest free rectangle.
            if (best < 0 || a < bestA || (a == bestA && b < bestB)) {
                best = int(i);
                bestA = a;
                bestB = b;
            }
        }
        if (best < 0) return false;
        const FreeRect chosen = freeRects[size_t(best)];
        // Both rules place the rectangle at the chosen free rectangle's top-left corner.
        positions[size_t(index)] = PackPoint{chosen.x, chosen.y};
        splitFreeRect(freeRects, FreeRect{chosen.x, chosen.y, w, h});
        usedW = std::max(usedW, chosen.x + w);
        usedH = std::max(usedH, chosen.y + h);
        // The extent only grows, so a pass already larger than the best
        // layout can never replace it.
        if (int64_t(usedW) * usedH > giveUpAbove) return false;
    }
    pass.width = usedW;
    pass.height = usedH;
    return true;
}

}  // namespace

void splitFreeRect(std::vector<FreeRect>& freeRects, const FreeRect& u) {
    std::vector<FreeRect> next;
    std::vector<uint8_t> isPart;
    next.reserve(freeRects.size() + 4);
    isPart.reserve(freeRects.size() + 4);
    for (const FreeRect& f : freeRects) {
        // Strict inequalities, so rectangles that only share an edge do not overlap and stay
        // whole.
        const bool overlaps = u.x < f.x + f.width && f.x < u.x + u.width && u.y < f.y + f.height && f.y < u.y + u.height;
        if (!overlaps) {
            next.push_back(f);
            isPart.push_back(0);
            continue;
        }
        // Up to four maximal parts, one for each side of u that lies inside f, overlapping at the
        // corners. Example: f = (0,0,10,10) with u = (2,3,4,4) gives (0,0,2,10), (6,0,4,10),
        // (0,0,10,3) and (0,7,10,3).
        if (f.x < u.x) next.push_back({f.x, f.y, u.x - f.x, f.height});
        if (u.x + u.width < f.x + f.width) next.push_back({u.x + u.width, f.y, f.x + f.width - (u.x + u.width), f.height});
        if (f.y < u.y) next.push_back({f.x, f.y, f.width, u.y - f.y});
        if (u.y + u.height < f.y + f.height)
            next.push_back({f.x, u.y + u.height, f.width, f.y + f.height - (u.y + u.height)});
        // Marks only the parts just added; untouched entries keep 0.
        isPart.resize(next.size(), 1);
    }
    // Drop a rectangle that another contains; of identical ones the first
    // stays. The untouched rectangles were pruned by the previous call and a
    // new part lies strictly inside a rectangle that was pruned too, so no
    // untouched rectangle can be dropped: only the new parts need testing.
    freeRects.clear();
    for (size_t i = 0; i < next.size(); ++i) {
        bool dropped = false;
        if (isPart[i]) {
            for (size_t j = 0; j < next.size() && !dropped; ++j) {
                if (i == j || !contains(next[j], next[i])) continue;
                // Of two equal rectangles, only the later one is dropped, so exactly one stays.
                dropped = !(next[j] == next[i]) || j < i;
            }
        }
        if (!dropped) freeRects.push_back(next[i]);
    }
}

bool packRects(const std::vector<PackSize>& sizes, int32_t maxSide, PackedLayout& layout) {
    // Reset first, so every false return leaves layout empty.
    layout = PackedLayout{};
    const size_t n = sizes.size();
    if (n == 0) return false;
    int64_t totalArea = 0;
    int32_t maxW = 0, maxH = 0;
    int64_t sumW = 0;
    for (const PackSize& s : sizes) {
        // One empty or oversized rectangle makes the whole packing fail.
        if (s.width < 1 || s.height < 1 || s.width > maxSide || s.height > maxSide) return false;
        totalArea += int64_t(s.width) * s.height;
        maxW = std::max(maxW, s.width);
        maxH = std::max(maxH, s.height);
        sumW += s.width;
    }
    // If the rectangles alone exceed the area limit, no sheet can hold them.
    if (totalArea > MaxArea) return false;

    std::vector<int> base(n);
    std::iota(base.begin(), base.end(), 0);
    auto area = [&](int i) { return int64_t(sizes[size_t(i)].width) * sizes[size_t(i)].height; };
    auto longer = [&](int i) { return std::max(sizes[size_t(i)].width, sizes[size_t(i)].height); };
    std::vector<std::vector<int>> orders(3, base);
    // Three stable orders: taller first (wider on equal height), larger area first, and longer
    // side first. stable_sort keeps input order among equals.
    std::stable_sort(orders[0].begin(), orders[0].end(), [&](int a, int b) {
        if (sizes[size_t(a)].height != sizes[size_t(b)].height) return sizes[size_t(a)].height > sizes[size_t(b)].height;
        return sizes[size_t(a)].width > sizes[size_t(b)].width;
    });
    std::stable_sort(orders[1].begin(), orders[1].end(), [&](int a, int b) { return area(a) > area(b); });
    std::stable_sort(orders[2].begin(), orders[2].end(), [&](int a, int b) { return longer(a) > longer(b); });

    // The sheet widths run in count + 1 steps from 0.7 to 1.7 times the square root of the total
    // area. Larger inputs get fewer steps.
    const int count = n <= 128 ? 24 : n <= 512 ? 8 : 4;
    const double root = std::sqrt(double(totalArea));
    std::vector<int32_t> widths;
    for (int i = 0; i <= count; ++i) {
        // Example: total area 10000 with 24 steps gives 70, 75 (ceil of 74.17) and so on up to
        // 170. Each is capped at maxSide, then raised to maxW.
        const double w = std::ceil((double(i) / double(count) + 0.7) * root);
        int32_t width = w > double(maxSide) ? maxSide : int32_t(w);
        if (width < maxW) width = maxW;
        widths.push_back(width);
    }
    // Also widths that hold exactly k of the widest rectangle side by side, for k up to 16 and n.
    // These are kept only when no wider than maxSide or the sum of all widths.
    const size_t rows = std::min<size_t>(n, 16);
    for (size_t k = 1; k <= rows; ++k) {
        const int64_t w = int64_t(k) * maxW;
        if (w <= maxSide && w <= sumW) widths.push_back(int32_t(w));
    }
    std::sort(widths.begin(), widths.end());
    // Sorted and deduplicated, so each width runs once, narrowest first.
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());

    int64_t bestArea = std::numeric_limits<int64_t>::max();
    int32_t bestDiff = std::numeric_limits<int32_t>::max();
    bool found = false;
    std::vector<FreeRect> freeRects;
    PackedLayout pass;
    pass.positions.resize(n);
    for (const std::vector<int>& order : orders) {
        for (Rule rule : {Rule::BottomLeft, Rule::BestShortSide}) {
            for (int32_t sheetW : widths) {
                // BottomLeft passes get the full maxSide height. BestShortSide gets a sheet 15%
                // taller than the area needs at this width, at least maxH and at most maxSide.
                // Example: area 10000 at width 80 gives ceil(143.75) = 144.
                int32_t sheetH = maxSide;
                if (rule == Rule::BestShortSide) {
                    const double tall = std::ceil(1.15 * double(totalArea) / double(sheetW));
                    sheetH = int32_t(std::min(std::max(tall, double(maxH)), double(maxSide)));
                }
                // Once a layout is found, later passes stop as soon as they grow past its area.
                const int64_t giveUpAbove = std::min(bestArea, MaxArea);
                if (!runPass(sizes, order, PackSize{sheetW, sheetH}, rule, giveUpAbove, freeRects, pass)) continue;
                const int32_t usedW = pass.width, usedH = pass.height;
                const int64_t usedArea = int64_t(usedW) * usedH;
                const int32_t diff = usedW > usedH ? usedW - usedH : usedH - usedW;
                if (usedArea > MaxArea) continue;
                // At equal area the squarer layout wins. A later pass must be strictly better, so
                // earlier orders, rules and widths win full ties.
                if (usedArea < bestArea || (usedArea == bestArea && diff < bestDiff)) {
                    // Copied, because pass is overwritten by the next run.
                    layout = pass;
                    bestArea = usedArea;
                    bestDiff = diff;
                    found = true;
                }
            }
        }
    }
    return found;
}

}  // namespace RectPacker
