// Places rectangles without overlap and without rotation on one small, nearly
// square sheet: a maximal-rectangles packer run over many sheet widths, three
// input orders and two placement rules, keeping the smallest (then squarest)
// layout. No shared state; safe on any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image_limits.h"

struct PackSize {
    int32_t width = 0;
    int32_t height = 0;
};

struct PackPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PackPoint&) const = default;
};

struct FreeRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const FreeRect&) const = default;
};

struct PackedLayout {
    std::vector<PackPoint> positions;  // top-left corners, in input order
    int32_t width = 0;                 // extent of the placed rectangles
    int32_t height = 0;
};

namespace RectPacker {

// Largest sheet area a layout may have: an image's pixel limit.
constexpr int64_t MaxArea = ImageLimits::maxPixels;

// Fills `layout` and returns true when every rectangle found a place within
// `maxSide` and the area limit; otherwise `layout` is left empty.
bool packRects(const std::vector<PackSize>& sizes, int32_t maxSide, PackedLayout& layout);

// Removes `placed` from the free space: splits every free rectangle it
// overlaps into its maximal outside parts, then drops contained ones.
void splitFreeRect(std::vector<FreeRect>& freeRects, const FreeRect& placed);

}  // namespace RectPacker
