// Finds the cell grid of pixel art that was scaled up: the cell width and
// height in source pixels and the grid's offset, in the form the pixel-size
// and grid-offset settings take. Reads the image only; reports nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image.h"

struct PixelGridResult {
    bool found = false;
    int32_t cellWidth = 1;   // 2..32 when found
    int32_t cellHeight = 1;  // 2..32 when found
    // Cell boundaries lie at the columns x with x = -offsetX (mod cellWidth),
    // the convention of gridOffsetX; likewise for rows.
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    float confidence = 0.0f;  // 0..1
};

// The period of one axis' edge profile.
struct ProfilePeriod {
    bool found = false;
    int32_t period = 1;
    int32_t offset = 0;
    float score = 0.0f;  // strength of the chosen period, 0..1
    float total = 0.0f;  // sum of the profile
};

// An 8-bit RGBA image of at least 6 x 6 pixels; anything else gives no grid.
PixelGridResult detectPixelGrid(const Image& image);

namespace PixelGrid {

// 0 when both pixels are transparent (alpha below 128), 255 when exactly one
// is, else the sum of the absolute RGB differences (0..765).
int edgeStrength(const uint8_t* p, const uint8_t* q);

// Rows and columns at multiples of this stride are sampled, so about a
// megapixel of pairs is examined whatever the image size.
int32_t samplingStride(int width, int height);

// Edges at or above this count as strong: four times the lower quartile of
// horizontal edge strengths, at least 18.
int32_t gridEdgeThreshold(const uint8_t* pixels, int width, int height, int32_t stride);

// The period (2..32, at most a third of the length) whose fold concentrates
// the profile's energy best, and the phase of that peak as the offset.
ProfilePeriod findProfilePeriod(const std::vector<float>& profile);

// Mean colour deviation per opaque pixel inside cells of cellWidth x
// cellHeight whose first cell starts at (firstX, firstY); 0 when no pixel
// was measured.
double cellColorDeviation(const uint8_t* pixels, int width, int height, int32_t cellWidth, int32_t cellHeight,
                          int32_t firstX, int32_t firstY);

// Mean edge strength across the grid lines of both axes; 0 when there are
// no lines.
double gridLineStrength(const uint8_t* pixels, int width, int height, const ProfilePeriod& columns,
                        const ProfilePeriod& rows);

}  // namespace PixelGrid
