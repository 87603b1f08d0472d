/*
 * Estimates one texture's video-memory cost in 16-bit units, choosing 4-bit, 8-bit or 15-bit depth
 * from the colour count, and adding the palette for indexed depths.
 */
#include "app/export/vram_cost.h"

#include <algorithm>

namespace VramBudget {

TextureCost textureVramCost(int width, int height, int colors) {
    TextureCost cost;
    cost.width = width;
    cost.height = height;
    cost.colors = colors;
    const int64_t w = std::max(0, width);
    const int64_t h = std::max(0, height);
    int64_t units = 0;
    if (colors <= 16) {
        cost.bits = 4;
        // Example: 64 x 64 with 10 colours gives (67/4)*64 + 16 = 1040 units, which is 2080 bytes.
        units = (w + 3) / 4 * h + 16;
    } else if (colors <= 256) {
        cost.bits = 8;
        units = (w + 1) / 2 * h + 256;
    } else {
        cost.bits = 15;
        units = w * h;
    }
    cost.bytes = units * 2;
    cost.overPage = width > 256 || height > 256;
    cost.overColors = colors > 256;
    return cost;
}

}  // namespace VramBudget
