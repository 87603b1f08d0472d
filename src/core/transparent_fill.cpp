/*
 * Bleeds colour from visible pixels into fully transparent ones using two sweeps over a per-pixel
 * filled mask. The forward sweep copies from the left or upper neighbour; the backward sweep
 * copies from the right or lower one. Each copied pixel is marked filled, so within one sweep
 * colour can run the whole length of a row or column.
 */
#include "core/transparent_fill.h"

#include <cstdint>
#include <new>
#include <vector>

#include "core/image_records.h"

namespace {

void copyColor(uint8_t* to, const uint8_t* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

}  // namespace

void fillTransparentEdges(Image& image) {
    if (!isValidRgba8(image)) return;
    const int w = image.width;
    const int h = image.height;
    const size_t count = size_t(w) * size_t(h);
    uint8_t* pixels = static_cast<uint8_t*>(image.data);

    // If the mask cannot be allocated, the image is left untouched.
    std::vector<uint8_t> filled;
    try {
        filled.resize(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    bool anyTransparent = false;
    bool anyVisible = false;
    for (size_t k = 0; k < count; ++k) {
        filled[k] = pixels[k * 4 + 3] != 0;
        (filled[k] ? anyVisible : anyTransparent) = true;
    }
    // An image that is all transparent has nothing to copy from, and one that is all visible has
    // nothing to fill.
    if (!anyTransparent || !anyVisible) return;

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t k = size_t(y) * size_t(w) + size_t(x);
            if (filled[k]) continue;
            // The left neighbour wins over the upper one.
            if (x > 0 && filled[k - 1]) {
                copyColor(pixels + k * 4, pixels + (k - 1) * 4);
                filled[k] = 1;
            } else if (y > 0 && filled[k - size_t(w)]) {
                copyColor(pixels + k * 4, pixels + (k - size_t(w)) * 4);
                filled[k] = 1;
            }
        }
    }
    // The backward sweep reaches pixels that come before any visible pixel in raster order, such
    // as a transparent top-left corner.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            const size_t k = size_t(y) * size_t(w) + size_t(x);
            if (filled[k]) continue;
            if (x < w - 1 && filled[k + 1]) {
                copyColor(pixels + k * 4, pixels + (k + 1) * 4);
                filled[k] = 1;
            } else if (y < h - 1 && filled[k + size_t(w)]) {
                copyColor(pixels + k * 4, pixels + (k + size_t(w)) * 4);
                filled[k] = 1;
            }
        }
    }
}
