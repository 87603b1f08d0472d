// Outlines on the cell image: a line one cell wide (or wider) around shapes,
// drawn in a chosen colour or in a darker shade of the shape ("Sel-Out").
// Edges marks the darker side of colour edges, Inner the rim of the solid
// shape from inside, Outer the empty pixels that touch it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/palette_matcher.h"
#include "core/processing_settings.h"
#include "platform/image.h"
#include "platform/vec3.h"

struct OutlineParams {
    OutlineMode mode = OutlineMode::None;
    float threshold = 0.5f;            // Sobel magnitude above which Edges sees an edge
    int32_t width = 1;                 // in cells
    bool diagonals = false;            // 8 neighbours instead of 4
    int32_t alphaThreshold = 128;      // solid means alpha >= max(1, alphaThreshold)
    bool wrap = false;                 // neighbours beyond an edge come from the opposite edge
};

// Sel-Out darkens each channel to c * 141 / 256, about 55 %.
constexpr int outlineDarkenNumerator = 141;

OutlineParams outlineParamsFromSettings(const ProcessingSettings& settings);

// One byte per pixel, 255 marked and 0 not; empty for mode None (or any
// value outside the enumeration) and for an image that is not valid RGBA8.
std::vector<uint8_t> buildOutlineMask(const Image& cells, const OutlineParams& params);

// Clears every mark whose byte in `allowed` is 0; an empty `allowed` clears
// nothing, and one of another size clears every mark (nothing is known to be
// inside). True when some mark is left.
bool restrictOutlineMask(std::vector<uint8_t>& marks, const std::vector<uint8_t>& allowed);

// Colours the marked pixels in place. `palette` is null on the path without
// a palette; with one, every outline colour becomes its nearest palette
// colour (an empty palette counts as none). Nothing happens when the mask is
// empty, its size is not the pixel count, the mode is not an outline mode or
// the image is not valid RGBA8. Sel-Out in Outer mode reads the shape as it
// was before any outline pixel was coloured.
void applyOutline(Image& cells, const std::vector<uint8_t>& mask, const OutlineParams& params, const Vec3& outlineColor,
                  bool selective, const PaletteMatcher* palette);
