/*
 * Keeps a size only when 128 * size is strictly nearer, so ties stay small; a longer side of 700
 * gives 6 (768).
 */
#include "core/auto_pixel_size.h"

#include <cstdlib>

int autoPixelSize(int longerSide) {
    static constexpr int sizes[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
    const long long n = longerSide;
    int best = 1;
    for (int size : sizes) {
        if (std::llabs(n - 128LL * size) < std::llabs(n - 128LL * best)) best = size;
    }
    return best;
}
