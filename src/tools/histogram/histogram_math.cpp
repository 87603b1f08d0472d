/*
 * Computes red, green, blue and luma histograms of an RGBA8 image, with their means, the median
 * luma, the count of distinct RGB colours, and normalised curves for drawing, all stored in the
 * HistogramPanel. computeHistogram clears the panel, counts every pixel of a copy of the image,
 * and then runs histogramCurve once per channel. noteHistogramInput compares the generation,
 * texture index and upload count with the cached ones. When any of them differs it stores the new
 * values and clears valid, telling the caller a recompute is due.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/image_limits.h"
#include "platform/owned_image.h"
#include "tools/histogram/histogram_panel.h"

namespace Histogram {

// Uses the Rec. 709 luma weights. The 0.5 rounds to nearest, and the min keeps float error from
// reaching 256; white gives about 255.5, which becomes 255.
int luminance(uint8_t r, uint8_t g, uint8_t b) {
    const float sum = 0.7152f * static_cast<float>(g) + 0.2126f * static_cast<float>(r) +
                      0.0722f * static_cast<float>(b) + 0.5f;
    return std::min(255, static_cast<int>(sum));
}

// Optionally takes log2(bin+1), smooths with 1-2-1 weights (3/4 and 1/4 at the two ends), and
// scales by the third-largest smoothed value, so one or two spikes clip at 1 instead of flattening
// the rest.
void histogramCurve(const std::array<uint32_t, 256>& bins, std::array<float, 256>& curve, bool logarithmic) {
    std::array<float, 256> v{};
    for (int i = 0; i < 256; ++i)
        v[i] = logarithmic ? std::log2(static_cast<float>(bins[i]) + 1.0f) : static_cast<float>(bins[i]);
    std::array<float, 256> s{};
    s[0] = 0.75f * v[0] + 0.25f * v[1];
    for (int i = 1; i < 255; ++i) s[i] = 0.25f * v[i - 1] + 0.5f * v[i] + 0.25f * v[i + 1];
    s[255] = 0.25f * v[254] + 0.75f * v[255];
    std::array<float, 256> sorted = s;
    std::sort(sorted.begin(), sorted.end());
    // If every pixel shares one value, the spike's bin is 0.5N and its neighbours 0.25N. The
    // reference is then 0.25N, so all three bins draw at full height.
    float reference = sorted[253];
    // When the third-largest value is below 1, the largest is used instead, and the scale never
    // drops below 1.
    if (reference < 1.0f) reference = sorted[255];
    const float scale = std::max(1.0f, reference);
    for (int i = 0; i < 256; ++i) curve[i] = std::min(1.0f, s[i] / scale);
}

void computeHistogram(HistogramPanel& panel, const Image& image) {
    panel.redBins.fill(0);
    panel.greenBins.fill(0);
    panel.blueBins.fill(0);
    panel.lumaBins.fill(0);
    // The bins are cleared and valid is dropped first, so any early return leaves an empty,
    // invalid histogram.
    panel.valid = false;
    if (!isValidRgba8(image)) return;
    // A copy of the colours, as the graphics layer's colour read-back gives.
    OwnedImage colors = ImageOps::copy(image);
    if (colors.empty()) return;
    // One bit for each of the 2^24 RGB colours: 262144 zeroed 64-bit words. If the allocation
    // fails, the function returns with valid still false.
    std::unique_ptr<uint64_t[]> seen(new (std::nothrow) uint64_t[(1u << 24) / 64]());
    if (!seen) return;

    // Width times height is taken in 64 bits so large images do not overflow the multiply.
    const int64_t count = static_cast<int64_t>(image.width) * image.height;
    panel.pixelCount = static_cast<int32_t>(count);
    panel.uniqueColors = 0;
    double sumR = 0.0, sumG = 0.0, sumB = 0.0, sumL = 0.0;
    const uint8_t* pixel = static_cast<const uint8_t*>(colors.image.data);
    for (int64_t i = 0; i < count; ++i, pixel += 4) {
        const uint8_t r = pixel[0], g = pixel[1], b = pixel[2];
        const int l = luminance(r, g, b);
        ++panel.redBins[r];
        ++panel.greenBins[g];
        ++panel.blueBins[b];
        ++panel.lumaBins[l];
        sumR += r;
        sumG += g;
        sumB += b;
        sumL += l;
        // Packs RGB into a 24-bit key; key>>6 selects the word and key&63 the bit in it, and only
        // the first pixel of each colour is counted.
        const uint32_t key = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
        uint64_t& word = seen[key >> 6];
        const uint64_t bit = uint64_t{1} << (key & 63);
        if (!(word & bit)) {
            word |= bit;
            ++panel.uniqueColors;
        }
    }
    const double divisor = static_cast<double>(static_cast<float>(count));
    panel.meanRed = static_cast<float>(sumR / divisor);
    panel.meanGreen = static_cast<float>(sumG / divisor);
    panel.meanBlue = static_cast<float>(sumB / divisor);
    panel.meanLuma = static_cast<float>(sumL / divisor);

    // The median is the first luma value at which the running count reaches half the pixels; with
    // 5 pixels it is the third.
    const int64_t half = (count + 1) / 2;
    panel.medianLuma = 128.0f;
    int64_t running = 0;
    for (int v = 0; v < 256; ++v) {
        running += panel.lumaBins[v];
        if (running >= half) {
            panel.medianLuma = static_cast<float>(v);
            break;
        }
    }
    histogramCurve(panel.redBins, panel.redCurve, panel.logScale);
    histogramCurve(panel.greenBins, panel.greenCurve, panel.logScale);
    histogramCurve(panel.blueBins, panel.blueCurve, panel.logScale);
    histogramCurve(panel.lumaBins, panel.lumaCurve, panel.logScale);
    panel.valid = true;
}

// Returns false and leaves the panel untouched when all three inputs match the cache.
bool noteHistogramInput(HistogramPanel& panel, int32_t generation, int32_t textureIndex, int32_t uploadCount) {
    if (panel.cachedGeneration == generation && panel.cachedTexture == textureIndex &&
        panel.cachedUploadCount == uploadCount)
        return false;
    panel.cachedGeneration = generation;
    panel.cachedTexture = textureIndex;
    panel.cachedUploadCount = uploadCount;
    panel.valid = false;
    return true;
}

}  // namespace Histogram
