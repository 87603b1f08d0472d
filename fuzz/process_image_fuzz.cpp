// The whole pipeline on small images with settings, palette and mask drawn
// from the input: no crash, no leak, and the output sizes agree with the grid.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/process_image.h"

namespace {

// Reads the input once from the start; once it runs out, every byte() is 0, so small() gives lo,
// unit() 0 and flag() false. small(1, 24) on byte 30 gives 1 + 30 % 24 = 7.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t small(int32_t lo, int32_t hi) { return lo + int32_t(byte()) % (hi - lo + 1); }
    float unit() { return float(byte()) / 255.0f; }
    bool flag() { return byte() & 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    // The source is 1..24 pixels on each side, so it holds at most 576 pixels.
    const int width = in.small(1, 24), height = in.small(1, 24);
    ProcessingSettings s;
    s.pixelSize = in.small(0, 9);
    s.pixelHeight = in.small(0, 5);
    s.gridOffsetX = in.small(0, 5);
    s.gridOffsetY = in.small(0, 5);
    s.sizeMode = SizeMode(in.small(0, 1));
    s.targetWidth = in.small(1, 30);
    s.targetHeight = in.small(1, 30);
    s.targetKeepAspect = in.flag();
    s.downscaleMethod = DownscaleMethod(in.small(0, 4));
    s.linearAverage = in.flag();
    s.preSharpen = in.unit() * 2.0f;
    // Any nonzero byte turns processing on, and the size checks at the end run only when it is on.
    s.enabled = in.byte() != 0;
    s.brightness = in.unit() - 0.5f;
    s.blurRadius = in.unit() * 3.0f;
    s.smoothRadius = in.small(0, 3);
    s.hueShift = in.unit() * 360.0f - 180.0f;
    s.posterizeLevels = in.small(0, 8);
    s.paletteEnabled = in.flag();
    s.paletteImpact = in.unit();
    s.colorMatch = ColorMatch(in.small(0, 2));
    s.limitColorsEnabled = in.flag();
    s.limitColors = in.small(2, 20);
    s.ditherMode = DitherMode(in.small(0, 15));
    s.ditherStrength = in.unit() * 2.0f;
    s.ditherPatternScale = in.small(1, 4);
    s.ditherSerpentine = in.flag();
    s.ditherShadows = in.unit();
    s.ditherHighlights = in.unit();
    s.removeSpecks = in.small(0, 4);
    s.seamlessMode = SeamlessMode(in.small(0, 2));
    s.tileSafe = in.flag();
    s.outlineMode = OutlineMode(in.small(0, 3));
    s.outlineWidth = in.small(1, 4);
    s.outlineDiagonals = in.flag();
    s.outlineSelective = in.flag();
    s.colorReplaceEnabled = in.flag();
    s.colorReplaceTolerance = in.unit();
    s.colorReplaceMoreCount = in.small(0, 7);
    // Both effects are zero whenever their flag byte is even.
    s.artifactNoise = in.unit() * in.flag();
    s.wearGrime = in.unit() * in.flag();
    s.maskEnabled = in.flag();
    s.maskSource = MaskSource(in.small(0, 2));
    s.maskThreshold = in.unit();
    s.preserveAlpha = in.flag();
    s.alphaThreshold = in.byte();
    // Every field is set before this call, so the pipeline below only ever sees the values
    // sanitizeSettings leaves.
    sanitizeSettings(s);

    Palette palette;
    const int paletteSize = in.small(0, 8);
    for (int i = 0; i < paletteSize; ++i) palette.colors.push_back(Color{in.byte(), in.byte(), in.byte(), 255});
    const bool withMask = in.flag();
    const int maskWidth = in.small(1, 8), maskHeight = in.small(1, 8);
    const bool wantPrePalette = in.flag();

    // Pixels and mask are read after the settings and palette, so a short input leaves them
    // zero-filled.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (uint8_t& p : pixels) p = in.byte();
    std::vector<uint8_t> maskPixels(size_t(maskWidth) * size_t(maskHeight));
    for (uint8_t& p : maskPixels) p = in.byte();
    const Image source{pixels.data(), width, height, 1, PixelFormat::Rgba8};
    // The mask's 1..8 by 1..8 size has no tie to the source's size, so the pipeline also meets
    // masks that do not match it.
    const Image mask{maskPixels.data(), maskWidth, maskHeight, 1, PixelFormat::Grayscale};

    // The cells are built and prepared, and then dropped; only that these calls run through is
    // exercised.
    if (wantPrePalette) {
        // The cells an animation's shared palette is built from.
        PixelPipeline::Cells cells = PixelPipeline::reduceToCells(source, s, withMask ? &mask : nullptr);
        PixelPipeline::prepareCells(cells, s, true);
    }
    ProcessInputs inputs;
    inputs.palette = &palette;
    inputs.maskImage = withMask ? &mask : nullptr;
    const ProcessOutput out = processImage(source, s, inputs);
    // The expanded image must match the source size, and the last x and y edges must equal width
    // and height. A cell image has one edge more than it has cells on each axis, so 3 columns of
    // cells need 4 x edges.
    if (out.expanded.image.data && s.enabled) {
        if (out.expanded.image.width != width || out.expanded.image.height != height) __builtin_trap();
        if (out.xEdges.empty() || out.xEdges.back() != width || out.yEdges.back() != height) __builtin_trap();
        const Image& cells = out.cells.image;
        if (cells.data && (cells.width + 1 != int(out.xEdges.size()) || cells.height + 1 != int(out.yEdges.size())))
            __builtin_trap();
    }
    return 0;
}
