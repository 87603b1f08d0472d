// What one texture would take of the PlayStation's video memory (1 MiB,
// counted in 16-bit units): 4-bit indexed up to 16 colours, 8-bit up to 256,
// direct 15-bit colour beyond. Advice only; nothing exported depends on it.
#pragma once

#include <cstdint>

namespace VramBudget {

struct TextureCost {
    int width = 0;
    int height = 0;
    int colors = 0;
    int bits = 0;  // 4, 8 or 15
    int64_t bytes = 0;
    bool overPage = false;    // wider or taller than a 256 x 256 texture page
    bool overColors = false;  // more than one 256-entry colour table
};

TextureCost textureVramCost(int width, int height, int colors);

}  // namespace VramBudget
