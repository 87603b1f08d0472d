#include "core/outline.h"

#include <algorithm>
#include <cstring>

#include "core/image_records.h"
#include "core/packed_color.h"

namespace {

// Left, right, up, down, then the four diagonals.
constexpr int neighbourDx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
constexpr int neighbourDy[8] = {0, 0, -1, 1, -1, -1, 1, 1};

int floorMod(int v, int size) {
    const int m = v % size;
    return m < 0 ? m + size : m;
}

// A coordinate beyond the image wrapped with `wrap`, else -1 (ignored).
int wrapOrSkip(int v, int size, bool wrap) {
    if (v >= 0 && v < size) return v;
    return wrap ? floorMod(v, size) : -1;
}

// A coordinate beyond the image wrapped with `wrap`, else clamped into it.
int wrapOrClamp(int v, int size, bool wrap) {
    if (v >= 0 && v < size) return v;
    return wrap ? floorMod(v, size) : std::clamp(v, 0, size - 1);
}

bool isOutlineMode(OutlineMode mode) {
    return mode == OutlineMode::Edges || mode == OutlineMode::Inner || mode == OutlineMode::Outer;
}

int solidAlpha(int32_t alphaThreshold) { return std::max(1, alphaThreshold); }

// Edges: marks opaque pixels on the darker side of a Sobel edge, and edge
// pixels whose 3 x 3 block touches transparency.
void markEdges(const uint8_t* px, int width, int height, const OutlineParams& params, std::vector<uint8_t>& marks,
               std::vector<uint8_t>& allowed) {
    const size_t count = size_t(width) * size_t(height);
    // Premultiplied by alpha, so transparent pixels count as height 0 whatever
    // RGB they carry.
    std::vector<float> heights(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = px + i * 4;
        heights[i] = ((float(p[1]) / 255.0f) * 0.7152f + (float(p[0]) / 255.0f) * 0.2126f +
                      (float(p[2]) / 255.0f) * 0.0722f) *
                     (float(p[3]) / 255.0f);
        allowed[i] = p[3] != 0 ? 1 : 0;
    }
    const float limit = params.threshold * params.threshold;
    for (int y = 0; y < height; ++y) {
        const int rows[3] = {wrapOrClamp(y - 1, height, params.wrap), y, wrapOrClamp(y + 1, height, params.wrap)};
        for (int x = 0; x < width; ++x) {
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            if (!allowed[index]) continue;
            const int cols[3] = {wrapOrClamp(x - 1, width, params.wrap), x, wrapOrClamp(x + 1, width, params.wrap)};
            float h[3][3];
            bool touchesTransparency = false;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    const size_t at = size_t(rows[r]) * size_t(width) + size_t(cols[c]);
                    h[r][c] = heights[at];
                    touchesTransparency |= px[at * 4 + 3] == 0;
                }
            }
            const float gx = -h[0][0] - 2.0f * h[1][0] - h[2][0] + h[0][2] + 2.0f * h[1][2] + h[2][2];
            const float gy = -h[0][0] - 2.0f * h[0][1] - h[0][2] + h[2][0] + 2.0f * h[2][1] + h[2][2];
            if (!(gx * gx + gy * gy > limit)) continue;
            const float neighbourMean =
                (h[0][0] + h[0][1] + h[0][2] + h[1][0] + h[1][2] + h[2][0] + h[2][1] + h[2][2]) / 8.0f;
            if (neighbourMean >= h[1][1] || touchesTransparency) marks[index] = 255;
        }
    }
}

// Inner marks solid pixels next to a non-solid one; Outer marks non-solid
// pixels next to a solid one. Beyond the image is ignored without wrap, so
// the border never counts as empty space.
void markRim(const uint8_t* px, int width, int height, const OutlineParams& params, std::vector<uint8_t>& marks,
             std::vector<uint8_t>& allowed) {
    const size_t count = size_t(width) * size_t(height);
    const int solidFrom = solidAlpha(params.alphaThreshold);
    const bool inner = params.mode == OutlineMode::Inner;
    std::vector<uint8_t> solid(count);
    for (size_t i = 0; i < count; ++i) solid[i] = px[i * 4 + 3] >= solidFrom ? 1 : 0;
    const int neighbours = params.diagonals ? 8 : 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            // Inner looks for a non-solid neighbour of a solid pixel, Outer the reverse.
            const uint8_t self = solid[index];
            allowed[index] = inner ? self : uint8_t(!self);
            if (!allowed[index]) continue;
            for (int k = 0; k < neighbours; ++k) {
                const int nx = wrapOrSkip(x + neighbourDx[k], width, params.wrap);
                const int ny = wrapOrSkip(y + neighbourDy[k], height, params.wrap);
                if (nx < 0 || ny < 0) continue;
                if (solid[size_t(ny) * size_t(width) + size_t(nx)] != self) {
                    marks[index] = 255;
                    break;
                }
            }
        }
    }
}

// Grows the marks by `steps` rings into allowed pixels, visiting only the
// frontier of each step.
void growMarks(std::vector<uint8_t>& marks, const std::vector<uint8_t>& allowed, int width, int height, int steps,
               bool diagonals, bool wrap) {
    if (steps <= 0) return;
    const int neighbours = diagonals ? 8 : 4;
    std::vector<uint32_t> frontier;
    std::vector<uint32_t> next;
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) frontier.push_back(uint32_t(i));
    for (int step = 0; step < steps && !frontier.empty(); ++step) {
        next.clear();
        for (uint32_t index : frontier) {
            const int x = int(index % uint32_t(width));
            const int y = int(index / uint32_t(width));
            for (int k = 0; k < neighbours; ++k) {
                const int nx = wrapOrSkip(x + neighbourDx[k], width, wrap);
                const int ny = wrapOrSkip(y + neighbourDy[k], height, wrap);
                if (nx < 0 || ny < 0) continue;
                const size_t at = size_t(ny) * size_t(width) + size_t(nx);
                if (marks[at] || !allowed[at]) continue;
                marks[at] = 255;
                next.push_back(uint32_t(at));
            }
        }
        frontier.swap(next);
    }
}

uint32_t darken(uint32_t rgb) {
    const auto channel = [](uint32_t c) { return (c * uint32_t(outlineDarkenNumerator)) >> 8; };
    return channel(rgb & 0xFF) | (channel((rgb >> 8) & 0xFF) << 8) | (channel((rgb >> 16) & 0xFF) << 16);
}

uint32_t nearestRgb(const PaletteMatcher* palette, uint32_t rgb) {
    if (!palette) return rgb;
    const Color c = palette->colors()[size_t(palette->nearest(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int(rgb >> 16)))];
    return packColor(c.r, c.g, c.b, 0);
}

// What Sel-Out's search for the nearest solid pixel reads: the image as it
// was before any outline pixel was coloured, and the search's bounds.
struct RingSearch {
    const uint32_t* original = nullptr;
    int width = 0;
    int height = 0;
    int maxRing = 1;
    int solidFrom = 1;
    bool wrap = false;
};

// The first solid pixel in square rings around (x, y): ring by ring, each
// ring row by row from the top, each row from the left. -1 when none.
int64_t nearestSolidInRings(const RingSearch& search, int x, int y) {
    const uint32_t* original = search.original;
    const int width = search.width, height = search.height, maxRing = search.maxRing, solidFrom = search.solidFrom;
    const bool wrap = search.wrap;
    for (int f = 1; f <= maxRing; ++f) {
        for (int dy = -f; dy <= f; ++dy) {
            const int ny = wrapOrSkip(y + dy, height, wrap);
            if (ny < 0) continue;
            const bool edgeRow = dy == -f || dy == f;
            // Inside the ring only the two end columns lie on it.
            const int stepX = edgeRow ? 1 : 2 * f;
            for (int dx = -f; dx <= f; dx += stepX) {
                const int nx = wrapOrSkip(x + dx, width, wrap);
                if (nx < 0) continue;
                const size_t at = size_t(ny) * size_t(width) + size_t(nx);
                if (int(original[at] >> 24) >= solidFrom) return int64_t(at);
            }
        }
    }
    return -1;
}

}  // namespace

OutlineParams outlineParamsFromSettings(const ProcessingSettings& settings) {
    OutlineParams params;
    params.mode = settings.outlineMode;
    params.threshold = settings.outlineThreshold;
    params.width = settings.outlineWidth;
    params.diagonals = settings.outlineDiagonals;
    params.alphaThreshold = settings.alphaThreshold;
    params.wrap = settings.tileSafe;
    return params;
}

std::vector<uint8_t> buildOutlineMask(const Image& cells, const OutlineParams& params) {
    if (!isOutlineMode(params.mode) || !isValidRgba8(cells)) return {};
    const int width = cells.width;
    const int height = cells.height;
    const uint8_t* px = static_cast<const uint8_t*>(cells.data);
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> marks(count, 0);
    std::vector<uint8_t> allowed(count, 0);
    if (params.mode == OutlineMode::Edges) markEdges(px, width, height, params, marks, allowed);
    else markRim(px, width, height, params, marks, allowed);
    growMarks(marks, allowed, width, height, std::max(1, params.width) - 1, params.diagonals, params.wrap);
    return marks;
}

bool restrictOutlineMask(std::vector<uint8_t>& marks, const std::vector<uint8_t>& allowed) {
    if (!allowed.empty() && allowed.size() != marks.size()) {
        std::fill(marks.begin(), marks.end(), uint8_t(0));
        return false;
    }
    bool anyLeft = false;
    for (size_t i = 0; i < marks.size(); ++i) {
        if (!allowed.empty() && allowed[i] == 0) marks[i] = 0;
        anyLeft |= marks[i] != 0;
    }
    return anyLeft;
}

void applyOutline(Image& cells, const std::vector<uint8_t>& mask, const OutlineParams& params, const Vec3& outlineColor,
                  bool selective, const PaletteMatcher* palette) {
    if (!isOutlineMode(params.mode) || !isValidRgba8(cells)) return;
    const int width = cells.width;
    const int height = cells.height;
    const size_t count = size_t(width) * size_t(height);
    if (mask.empty() || mask.size() != count) return;
    // nearest() has no answer for an empty palette.
    if (palette && palette->colors().empty()) palette = nullptr;
    const bool outer = params.mode == OutlineMode::Outer;
    uint8_t* px = static_cast<uint8_t*>(cells.data);

    const auto store = [&](size_t index, uint32_t rgb, uint32_t alpha) {
        const uint32_t out = (rgb & 0xFFFFFFu) | (alpha << 24);
        std::memcpy(px + index * 4, &out, 4);
    };

    if (!selective) {
        const uint32_t rgb = nearestRgb(palette, vec3ToPacked(outlineColor) & 0xFFFFFFu);
        for (size_t i = 0; i < count; ++i) {
            if (!mask[i]) continue;
            store(i, rgb, outer ? 255u : px[i * 4 + 3]);
        }
        return;
    }

    if (!outer) {
        for (size_t i = 0; i < count; ++i) {
            if (!mask[i]) continue;
            uint32_t own;
            std::memcpy(&own, px + i * 4, 4);
            store(i, nearestRgb(palette, darken(own & 0xFFFFFFu)), own >> 24);
        }
        return;
    }

    // Outer pixels coloured earlier in the scan turn solid; searching them
    // would darken the shade again from pixel to pixel, so the search reads
    // the image as it was.
    std::vector<uint32_t> original(count);
    std::memcpy(original.data(), px, count * 4);
    RingSearch search;
    search.original = original.data();
    search.width = width;
    search.height = height;
    // Rings wider than the image see nothing new.
    search.maxRing = std::min(std::max(1, params.width), std::max(width, height));
    search.solidFrom = solidAlpha(params.alphaThreshold);
    search.wrap = params.wrap;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            if (!mask[i]) continue;
            const int64_t found = nearestSolidInRings(search, x, y);
            if (found < 0) continue;
            store(i, nearestRgb(palette, darken(original[size_t(found)] & 0xFFFFFFu)), 255u);
        }
    }
}
