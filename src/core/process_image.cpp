#include "core/process_image.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/artifacts.h"
#include "core/color_replace.h"
#include "core/dither.h"
#include "core/downscale.h"
#include "core/image_resize.h"
#include "core/mask_builder.h"
#include "core/outline.h"
#include "core/packed_color.h"
#include "core/palette_generation.h"
#include "core/palette_remap.h"
#include "core/small_patch_removal.h"
#include "core/transparent_fill.h"
#include "core/wear.h"
#include "platform/owned_image.h"

namespace {

size_t pixelCount(const Image& image) { return size_t(image.width) * size_t(image.height); }

bool anyAlphaBelowOpaque(const Image& image) {
    if (!isValidRgba8(image)) return false;
    const uint8_t* p = static_cast<const uint8_t*>(image.data);
    const size_t count = pixelCount(image);
    for (size_t i = 0; i < count; ++i)
        if (p[i * 4 + 3] != 255) return true;
    return false;
}

// Hard transparency: alpha becomes 255 when non-zero and at least the
// threshold, else 0.
void applyAlphaRule(Image& cells, int threshold) {
    uint8_t* p = static_cast<uint8_t*>(cells.data);
    const size_t count = pixelCount(cells);
    for (size_t i = 0; i < count; ++i) {
        uint8_t& a = p[i * 4 + 3];
        a = a != 0 && a >= threshold ? 255 : 0;
    }
}

// Runs a stage on the cells; with a processing mask, the cells outside it
// get their colour back afterwards, so the stage changes only masked cells.
// When the copy for that cannot be made the stage is skipped.
template <typename Stage>
void maskAware(Image& cells, const std::vector<uint8_t>& mask, Stage&& stage) {
    if (mask.empty()) {
        stage(cells);
        return;
    }
    const OwnedImage before(ImageOps::copy(cells));
    if (!before.image.data) return;
    stage(cells);
    const uint32_t* kept = static_cast<const uint32_t*>(before.image.data);
    uint32_t* now = static_cast<uint32_t*>(cells.data);
    const size_t count = std::min(mask.size(), pixelCount(cells));
    for (size_t i = 0; i < count; ++i)
        if (mask[i] == 0) now[i] = kept[i];
}

// A copy of the mask grown outwards by `passes` rings of breadth-first
// growth, so that an outer outline may reach just outside masked cells.
std::vector<uint8_t> growMask(std::vector<uint8_t> grown, int width, int height, int passes, bool diagonals, bool wrap) {
    static constexpr int offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const int neighbours = diagonals ? 8 : 4;
    std::vector<int32_t> frontier, next;
    for (size_t i = 0; i < grown.size(); ++i)
        if (grown[i] != 0) frontier.push_back(int32_t(i));
    for (int pass = 0; pass < passes && !frontier.empty(); ++pass) {
        next.clear();
        for (int32_t index : frontier) {
            const int x = index % width, y = index / width;
            for (int k = 0; k < neighbours; ++k) {
                int nx = x + offsets[k][0], ny = y + offsets[k][1];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                    if (!wrap) continue;
                    nx = (nx + width) % width;
                    ny = (ny + height) % height;
                }
                const int32_t j = ny * width + nx;
                if (grown[size_t(j)] == 0) {
                    grown[size_t(j)] = 255;
                    next.push_back(j);
                }
            }
        }
        frontier.swap(next);
    }
    return grown;
}

// The per-cell processing mask. An image-file mask is brought to the
// source's size and reduced over the grid first, so it lines up with the
// cells.
std::vector<uint8_t> buildCellMask(const Image& cells, const Image& source, const CellGrid& grid,
                                   const ProcessingSettings& settings, const Image* maskImage) {
    const Image* mask = maskImage;
    OwnedImage converted, resampled, reduced;
    if (settings.maskSource == MaskSource::ImageFile && maskImage && maskImage->data) {
        if (maskImage->format != PixelFormat::Rgba8) {
            converted.reset(toRgba8(*maskImage));
            mask = &converted.image;
        }
        if (mask->data && (mask->width != source.width || mask->height != source.height)) {
            resampled.reset(resizeNearest(*mask, source.width, source.height));
            mask = &resampled.image;
        }
        if (mask->data && mask->width == source.width && mask->height == source.height && !grid.isOneToOne()) {
            reduced.reset(downscaleOverGrid(*mask, grid, DownscaleMethod::Box, false, false));
            mask = reduced.image.data ? &reduced.image : nullptr;
        }
    }
    return buildMaskFromImage(cells, settings, mask);
}

// The outline marks, restricted to the (grown) processing mask.
struct OutlineMarks {
    std::vector<uint8_t> marks;
    bool foundNothing = false;
};

OutlineMarks markOutline(const Image& cells, const OutlineParams& params, const std::vector<uint8_t>& grownMask,
                         int32_t outlineMode) {
    OutlineMarks out;
    out.marks = buildOutlineMask(cells, params);
    if (!out.marks.empty() && !grownMask.empty()) restrictOutlineMask(out.marks, grownMask);
    const bool anyLeft = std::any_of(out.marks.begin(), out.marks.end(), [](uint8_t m) { return m != 0; });
    out.foundNothing = outlineMode != OutlineMode::None && !anyLeft;
    return out;
}

void runArtifactsAndWear(Image& cells, const ProcessingSettings& s, const std::vector<uint8_t>& mask, bool artifacts,
                         bool wear) {
    if (artifacts && (s.artifactBanding > 0.0f || s.artifactChannelBleed > 0.0f || s.artifactNoise > 0.0f))
        maskAware(cells, mask, [&](Image& image) {
            applyArtifacts(image, s.artifactBanding, s.artifactChannelBleed, s.artifactNoise, s.wearSeed);
        });
    if (wear && (s.wearGrime > 0.0f || s.wearEdgeWear > 0.0f))
        maskAware(cells, mask,
                  [&](Image& image) { applyWear(image, s.wearGrime, s.wearEdgeWear, s.wearSeed, s.wearScale); });
}

// Every visible cell becomes the copy's colour blended towards its current
// colour by the strength.
void blendFrom(const Image& before, Image& cells, float strength) {
    const uint32_t* kept = static_cast<const uint32_t*>(before.data);
    uint32_t* now = static_cast<uint32_t*>(cells.data);
    const size_t count = pixelCount(cells);
    for (size_t i = 0; i < count; ++i)
        if ((now[i] >> 24) != 0) now[i] = lerpPackedColor(kept[i], now[i], strength);
}

}  // namespace

int gatherColorReplaceRules(const ProcessingSettings& settings, std::array<ColorReplaceRule, colorReplaceMaxRules>& rules) {
    rules[0] = ColorReplaceRule{settings.colorReplaceFrom, settings.colorReplaceTo, settings.colorReplaceTolerance};
    const int extra = std::clamp(settings.colorReplaceMoreCount, 0, colorReplaceMoreSlots);
    for (int i = 0; i < extra; ++i) rules[size_t(i) + 1] = settings.colorReplaceMore[size_t(i)];
    return extra + 1;
}

void applyPalette(const PaletteApplication& context, Image& cells) {
    const ProcessingSettings& s = context.settings;
    const bool dither = s.ditherMode != DitherMode::None;
    if (!dither && s.removeSpecks <= 0) {
        remapToPaletteParallel(cells, context.matcher, context.strength);
        return;
    }
    // Below full strength the result is blended with the unmapped cells.
    OwnedImage before;
    if (context.strength < 1.0f) {
        before.reset(ImageOps::copy(cells));
        if (!before.image.data) return;
    }
    if (dither) {
        const DitherOptions options{s.ditherPatternScale, s.ditherSerpentine, s.ditherShadows, s.ditherHighlights,
                                    s.tileSafe};
        applyDither(cells, context.matcher, s.ditherMode, s.ditherStrength, options);
    } else {
        // Small-patch removal after the remap, so small patches are judged in palette colours.
        remapToPaletteParallel(cells, context.matcher, 1.0f);
        removeSmallPatches(cells, s.removeSpecks, s.tileSafe);
    }
    if (before.image.data) blendFrom(before.image, cells, context.strength);
}

ProcessOutput& processImage(ProcessOutput& out, const Image& source, const ProcessingSettings& settings,
                            const Palette* palette, const Image* maskImage,
                            const std::vector<Color>* fixedLimitPalette, Image* prePaletteOut) {
    out = ProcessOutput{};
    // Outside the image limits nothing downstream could hold the result.
    if (!isValidImage(source)) return out;

    if (!settings.enabled) {
        out.expanded.reset(toRgba8(source));
        if (out.expanded.image.data) out.hasTransparency = anyAlphaBelowOpaque(out.expanded.image);
        return out;
    }

    const CellGrid grid = buildCellGrid(source.width, source.height, settings);
    if (grid.columns() < 1 || grid.rows() < 1) {
        out.xEdges = grid.xEdges;
        out.yEdges = grid.yEdges;
        return out;
    }

    OwnedImage cellsHolder(preprocessAndDownscale(source, settings, grid));
    Image& cells = cellsHolder.image;
    if (!cells.data) {
        out.xEdges = grid.xEdges;
        out.yEdges = grid.yEdges;
        return out;
    }

    if (settings.preserveAlpha && isValidRgba8(cells)) applyAlphaRule(cells, settings.alphaThreshold);
    const bool hasTransparency = anyAlphaBelowOpaque(cells);

    std::vector<uint8_t> cellMask;
    if (settings.maskEnabled) cellMask = buildCellMask(cells, source, grid, settings, maskImage);

    bool outlineFoundNothing = false;
    if (!settings.maskEnabled || !cellMask.empty()) {
        const OutlineParams outline = outlineParamsFromSettings(settings);
        std::vector<uint8_t> grownMask = cellMask;
        if (settings.outlineMode == OutlineMode::Outer && settings.outlineWidth > 0 && !grownMask.empty())
            grownMask = growMask(std::move(grownMask), cells.width, cells.height, settings.outlineWidth,
                                 settings.outlineDiagonals, settings.tileSafe);

        const bool usePalette = settings.paletteEnabled && palette && !palette->colors.empty();
        const bool limitColors = !usePalette && settings.limitColorsEnabled;
        std::array<ColorReplaceRule, colorReplaceMaxRules> rules{};
        if (usePalette || limitColors) {
            runArtifactsAndWear(cells, settings, cellMask, true, true);
            const OutlineMarks marks = markOutline(cells, outline, grownMask, settings.outlineMode);
            outlineFoundNothing = marks.foundNothing;
            if (limitColors && prePaletteOut) {
                *prePaletteOut = cellsHolder.release();
                out = ProcessOutput{};
                return out;
            }
            std::vector<Color> colors;
            if (usePalette) {
                colors = palette->colors;
            } else if (fixedLimitPalette && !fixedLimitPalette->empty()) {
                colors = *fixedLimitPalette;
            } else {
                const Image list[] = {cells};
                colors = generatePaletteFromImage(list, settings.limitColors);
            }
            if (!colors.empty()) {
                const int64_t lookups =
                    int64_t(cells.width) * cells.height * (settings.ditherMode != DitherMode::None ? 8 : 1);
                const PaletteMatcher matcher(std::move(colors), settings.colorMatch, lookups);
                const float strength = usePalette ? settings.paletteImpact : 1.0f;
                if (strength > 0.0f)
                    maskAware(cells, cellMask,
                              [&](Image& image) { applyPalette(PaletteApplication{settings, matcher, strength}, image); });
                applyOutline(cells, marks.marks, outline, settings.outlineColor, settings.outlineSelective, &matcher);
                if (settings.colorReplaceEnabled) {
                    const int count = gatherColorReplaceRules(settings, rules);
                    snapReplaceTargetsToPalette(rules.data(), count, matcher);
                    maskAware(cells, cellMask, [&](Image& image) { replaceColors(image, rules.data(), count, true); });
                }
            }
        } else {
            if (settings.removeSpecks > 0)
                maskAware(cells, cellMask,
                          [&](Image& image) { removeSmallPatches(image, settings.removeSpecks, settings.tileSafe); });
            const OutlineMarks marks = markOutline(cells, outline, grownMask, settings.outlineMode);
            outlineFoundNothing = marks.foundNothing;
            applyOutline(cells, marks.marks, outline, settings.outlineColor, settings.outlineSelective, nullptr);
            if (settings.colorReplaceEnabled) {
                const int count = gatherColorReplaceRules(settings, rules);
                maskAware(cells, cellMask, [&](Image& image) { replaceColors(image, rules.data(), count, false); });
            }
            runArtifactsAndWear(cells, settings, cellMask, true, true);
        }
    }

    fillTransparentEdges(cells);

    if (grid.isOneToOne()) {
        out.expanded = std::move(cellsHolder);
    } else if (isValidRgba8(cells) && cells.width == grid.columns() && cells.height == grid.rows()) {
        out.expanded.reset(expandCellsToGrid(cells, grid));
        if (out.expanded.image.data) out.cells = std::move(cellsHolder);
    }
    out.xEdges = grid.xEdges;
    out.yEdges = grid.yEdges;
    out.cellMask = std::move(cellMask);
    out.hasTransparency = hasTransparency;
    out.outlineFoundNothing = outlineFoundNothing;
    return out;
}
