// Exact nearest-palette-colour lookup in weighted RGB, OKLab or luminance.
// Built once per palette step, then read-only: any number of threads may call
// nearest() and contains() at once.
#pragma once

#include <cstdint>
#include <vector>

#include "core/color_math.h"
#include "core/palette.h"
#include "core/processing_settings.h"
#include "platform/image.h"

class PaletteMatcher {
public:
    // A 32x32x32 grid of candidate lists is built when the palette has at
    // least minGridColors colours and at least minGridLookups lookups are
    // expected; it narrows the colours compared, never the answer.
    static constexpr int minGridColors = 5;
    static constexpr int64_t minGridLookups = 65536;
    static constexpr int gridCells = 32 * 32 * 32;

    // Any mode but Oklab and Luminance is Rgb.
    PaletteMatcher(std::vector<Color> colors, ColorMatch mode, int64_t expectedLookups);
    PaletteMatcher(const Palette& palette, ColorMatch mode, int64_t expectedLookups);

    // Index of the nearest colour to r, g, b (each 0..255); among equally near
    // colours the lowest index. -1 for an empty palette.
    int nearest(int r, int g, int b) const;

    // Whether some colour has exactly these R, G, B (alpha not compared).
    bool contains(int r, int g, int b) const;

    const std::vector<Color>& colors() const { return colors_; }
    ColorMatch mode() const { return mode_; }
    bool hasGrid() const { return hasGrid_; }

private:
    struct Channels {
        int32_t r, g, b, luma;
    };

    template <typename Index>
    int scan(int r, int g, int b, Index index, uint32_t count) const;
    void buildGrid();
    template <typename Measure>
    void buildCells(int64_t workPerCell, Measure&& measure);

    std::vector<Color> colors_;
    ColorMatch mode_ = ColorMatch::Rgb;
    bool hasGrid_ = false;
    std::vector<Channels> channels_;  // luma filled in luminance mode only
    std::vector<Oklab> lab_;          // OKLab mode only
    std::vector<uint32_t> cellStarts_;       // gridCells + 1 offsets into cellCandidates_
    std::vector<uint16_t> cellCandidates_;   // ascending palette indices per cell
};
