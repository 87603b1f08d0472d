// The front half of the pipeline: full-resolution filters, the reduction to
// one pixel per cell, posterize.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/blur.h"
#include "core/downscale.h"
#include "core/edge_smoothing.h"
#include "core/process_image.h"
#include "core/seamless.h"
#include "core/tone_adjust.h"
#include "platform/owned_image.h"

// T[v] = floor(255 q / n + 1/2) with q = floor(n v / 255 + 1/2), exactly in
// integers; n = levels - 1.
void posterizePixels(uint8_t* rgba, size_t count, const ProcessingSettings& s) {
    // With fewer than two levels the pixels are left as they are. The table maps each channel
    // value once; for example, two levels give n = 1, so 127 gives q = (254 + 255) / 510 = 0 and
    // becomes 0, while 128 gives q = 511 / 510 = 1 and becomes (510 + 1) / 2 = 255.
    if (s.posterizeLevels < 2) return;
    const int n = s.posterizeLevels - 1;
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const int q = (2 * n * v + 255) / 510;
        table[size_t(v)] = uint8_t((510 * q + n) / (2 * n));
    }
    uint8_t* p = rgba;
    // Only the three colour bytes go through the table; the alpha byte p[3] keeps its value.
    for (size_t i = 0; i < count; ++i, p += 4) {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    }
}

OwnedImage toRgba8(const Image& image) {
    if (!isValidImage(image)) return OwnedImage{};
    return copyAsRgba8(image);
}

namespace {

bool hasColorAdjustments(const ProcessingSettings& s) {
    return s.brightness != 0.0f || s.contrast != 0.0f || s.exposure != 0.0f || s.saturation != 0.0f ||
           s.tintStrength > 0.0f;
}

bool hasLevels(const ProcessingSettings& s) { return s.blackPoint > 0.0f || s.whitePoint < 1.0f || s.gamma != 1.0f; }

}  // namespace

bool hasFullResolutionFilters(const ProcessingSettings& s) {
    // A NaN hue counts as a shift.
    return hasColorAdjustments(s) || hasLevels(s) || s.hueShift != 0.0f || s.seamlessMode != SeamlessMode::Off ||
           s.smoothRadius > 0 || s.preSharpen > 0.0f || s.blurRadius > 0.0f;
}

void posterizeReduced(Image& cells, const ProcessingSettings& s) {
    if (s.posterizeLevels >= 2 && isValidRgba8(cells))
        posterizePixels(static_cast<uint8_t*>(cells.data), size_t(cells.width) * size_t(cells.height), s);
}

OwnedImage preprocessAndDownscale(const Image& source, const ProcessingSettings& s, const CellGrid& grid) {
    const bool adjust = hasColorAdjustments(s);
    const bool levels = hasLevels(s);
    const bool hue = s.hueShift != 0.0f;
    const bool filters = hasFullResolutionFilters(s);
    const bool oneToOne = grid.isOneToOne();

    // Without filters the reduction reads the source directly.
    OwnedImage work;
    // The source can be read in place only when it is already RGBA8 and no filter changes it. A
    // 1:1 grid always takes the copy, because the copy itself becomes the result.
    const bool readSource = !filters && source.format == PixelFormat::Rgba8 && !oneToOne;
    if (!readSource) {
        work = toRgba8(source);
        if (!work.image.data) return OwnedImage{};
        Image& w = work.image;
        // The filters run in this fixed order on the copy, each one on the output of the one
        // before.
        if (s.seamlessMode != SeamlessMode::Off) makeSeamless(w, s.seamlessMode, s.seamlessWidth, s.seamlessAxis);
        if (levels) applyLevels(w, s.blackPoint, s.whitePoint, s.gamma);
        if (hue) applyHueShift(w, s.hueShift);
        if (adjust) applyColorAdjustments(w, s);
        if (s.smoothRadius > 0) smoothPreservingEdges(w, s.smoothRadius, s.tileSafe);
        if (s.preSharpen > 0.0f) {
            const int columns = grid.columns();
            // The mean cell width is the grid's total width over its column count, so 256 pixels
            // in 32 columns give 8 and a value of 4 is passed on. The 0.8 floor holds for
            // one-pixel cells.
            const int cellWidth = columns > 0 ? grid.xEdges.back() / columns : 1;
            applyPreSharpen(w, s.preSharpen, std::max(0.5f * float(cellWidth), 0.8f), s.tileSafe);
        }
        if (s.blurRadius > 0.0f) applyBlur(w, s.blurRadius, s.tileSafe);
    }

    OwnedImage result;
    if (oneToOne) {
        result = std::move(work);
    } else {
        result = downscaleOverGrid(readSource ? source : work.image, grid, s.downscaleMethod, s.linearAverage,
                                   s.tileSafe);
        // The full-resolution copy is released as soon as the reduction has produced its own
        // image.
        work.reset();
        if (!result.image.data) return OwnedImage{};
    }
    // Posterize runs last, on the reduced cells only, in both branches.
    posterizeReduced(result.image, s);
    return result;
}
