// The Histogram window's state and its arithmetic: per-channel counts of the
// active texture's export image, the number of distinct colours, means and
// the median luminance, and the smoothed display curves. Computed on the
// user-interface thread, only when the texture, its upload or the document
// changed or the scale was flipped; every other frame only draws.
#pragma once

#include <array>
#include <cstdint>

#include "platform/image.h"

struct Document;

struct HistogramPanel {
    std::array<uint32_t, 256> redBins{}, greenBins{}, blueBins{}, lumaBins{};
    std::array<float, 256> redCurve{}, greenCurve{}, blueCurve{}, lumaCurve{};  // heights 0..1
    int32_t uniqueColors = 0;  // distinct RGB, alpha ignored
    int32_t pixelCount = 0;
    float meanRed = 0.0f, meanGreen = 0.0f, meanBlue = 0.0f, meanLuma = 0.0f;
    float medianLuma = 0.0f;
    bool showRed = true, showGreen = true, showBlue = true, showLuma = false;
    bool logScale = true;
    // The key of the last computation; a change of any recomputes.
    int32_t cachedTexture = -1;
    int32_t cachedGeneration = 0;
    int32_t cachedUploadCount = 0;
    bool valid = false;

    // Once per frame while the window is open; the close button clears `open`.
    static void draw(HistogramPanel& panel, bool& open, const Document& document);
    static void drawPlot(const HistogramPanel& panel);
    static void drawStats(const HistogramPanel& panel);
};

namespace Histogram {

// Rec. 709 luminance rounded in single precision, terms in this order: G, R, B.
int luminance(uint8_t r, uint8_t g, uint8_t b);

// Fills bins, statistics and curves from an RGBA8 image of at most 16384 a
// side and 64 Mi pixels and sets `valid`; anything else (or a failed
// allocation) leaves the bins zeroed and `valid` false.
void computeHistogram(HistogramPanel& panel, const Image& image);

// One channel's display heights: log2(count + 1) or the count, smoothed with
// 0.25/0.5/0.25 and divided by the third-largest value (the largest when that
// is below 1), so that a peak three bins wide reaches full height.
void histogramCurve(const std::array<uint32_t, 256>& bins, std::array<float, 256>& curve, bool logarithmic);

// Whether the window's key (document generation, texture, its upload count)
// moved since the last computation; stores the new key and clears `valid`
// when it did.
bool noteHistogramInput(HistogramPanel& panel, int32_t generation, int32_t textureIndex, int32_t uploadCount);

}  // namespace Histogram
