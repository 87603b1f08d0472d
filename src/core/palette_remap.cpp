/*
 * Moves every visible pixel of an RGBA8 buffer to its nearest palette colour from the
 * PaletteMatcher, optionally blended back toward the original by strength. The whole-image entry
 * point hands row chunks to parallelRows, and the single-row entry point runs on the caller's
 * thread. Both pass pixels through remapPixels with a LastAnswer cache; each chunk and each call
 * owns its own cache, so no state is shared between threads.
 */
#include "core/palette_remap.h"

#include <cstring>

#include "core/image_records.h"
#include "core/packed_color.h"
#include "core/parallel_rows.h"

namespace {

// Neighbouring pixels often share a colour; reusing the last answer skips
// the lookup without changing it.
struct LastAnswer {
    // No 24-bit colour equals this, so the first visible pixel always does a lookup.
    uint32_t rgb = 0xFFFFFFFFu;
    uint32_t paletteRgb = 0;
};

void remapPixels(uint8_t* px, size_t count, const PaletteMatcher& matcher, float strength, LastAnswer& last) {
    const bool blend = strength < 1.0f;
    const Color* palette = matcher.colors().data();
    for (size_t x = 0; x < count; ++x, px += 4) {
        PackedColor old;
        std::memcpy(&old, px, 4);
        // Pixels with alpha 0 are left untouched in all four bytes.
        if ((old >> 24) == 0) continue;
        const uint32_t rgb = old & 0xFFFFFFu;
        // The cache is keyed on RGB only, so pixels that differ just in alpha reuse the answer.
        if (rgb != last.rgb) {
            const Color c = palette[matcher.nearest(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int(rgb >> 16))];
            last.rgb = rgb;
            last.paletteRgb = packColor(c.r, c.g, c.b, 0);
        }
        // The palette RGB keeps the pixel's own alpha byte.
        PackedColor out = last.paletteRgb | (old & 0xFF000000u);
        if (blend) out = lerpPackedColor(old, out, strength);
        std::memcpy(px, &out, 4);
    }
}

}  // namespace

void remapToPaletteParallel(Image& image, const PaletteMatcher& matcher, float strength) {
    // Written so that a NaN strength also does nothing.
    if (!(strength > 0.0f) || matcher.colors().empty() || !isValidRgba8(image)) return;
    const size_t width = size_t(image.width);
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    parallelRows(image.height, int64_t(image.width) * image.height, [&](int firstRow, int lastRow) {
        LastAnswer last;
        for (int y = firstRow; y < lastRow; ++y)
            remapPixels(pixels + size_t(y) * width * 4, width, matcher, strength, last);
    });
}

void remapRowToPalette(uint8_t* pixels, int width, const PaletteMatcher& matcher, float strength) {
    if (!(strength > 0.0f) || matcher.colors().empty() || !pixels || width < 1) return;
    LastAnswer last;
    remapPixels(pixels, size_t(width), matcher, strength, last);
}
