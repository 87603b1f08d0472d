/*
 * Runs the pixelation pipeline on one image. processImage checks the source and returns a plain
 * RGBA8 copy when the pipeline is off; otherwise it calls reduceToCells and then processCells,
 * which calls prepareCells, choosePalette and mapToPalette, and finally finishCells, in that
 * order. A Cells record carries the grid, the cell image, the per-cell mask and the flags from one
 * step to the next, and finishCells takes its image over. Stages limited by the mask run through
 * maskAware, which puts back the colour of unmasked cells. CellRowStream does posterize, hard
 * transparency and the palette a row at a time, then hands the result to finishCells.
 */
#include "core/process_image.h"

#include <algorithm>
#include <cstring>
#include <new>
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
#include "core/processing_settings.h"
#include "core/small_patch_removal.h"
#include "core/transparent_fill.h"
#include "core/wear.h"
#include "platform/owned_image.h"

namespace {

size_t pixelCount(const Image& image) { return size_t(image.width) * size_t(image.height); }

// Images that are not valid RGBA8 count as having no transparency; otherwise each alpha byte is
// checked until one is below 255.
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
        // For example, threshold 200 turns alpha 150 into 0 and alpha 210 into 255; threshold 0
        // makes any non-zero alpha opaque.
        a = a != 0 && a >= threshold ? 255 : 0;
    }
}

// Runs a stage on the cells; with a processing mask, the cells outside it
// get their colour back afterwards, so the stage changes only masked cells.
// When the copy for that cannot be made the stage is skipped.
template <typename Stage>
void maskAware(Image& cells, const std::vector<uint8_t>& mask, Stage&& stage) {
    // An empty mask means that no masking is active, so the stage changes every cell.
    if (mask.empty()) {
        stage(cells);
        return;
    }
    const OwnedImage before(ImageOps::copy(cells));
    if (!before.image.data) return;
    stage(cells);
    const uint32_t* kept = static_cast<const uint32_t*>(before.image.data);
    uint32_t* now = static_cast<uint32_t*>(cells.data);
    // The mask is read as one byte per cell. Taking the minimum stops a short mask from being read
    // past its end; cells beyond it keep the stage's output.
    const size_t count = std::min(mask.size(), pixelCount(cells));
    for (size_t i = 0; i < count; ++i)
        if (mask[i] == 0) now[i] = kept[i];
}

// A copy of the mask grown outwards by `passes` rings of breadth-first
// growth, so that an outer outline may reach just outside masked cells.
std::vector<uint8_t> growMask(std::vector<uint8_t> grown, int width, int height, int passes, bool diagonals, bool wrap) {
    // The four edge neighbours come first, so four-neighbour growth uses only the first four rows.
    static constexpr int offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const int neighbours = diagonals ? 8 : 4;
    std::vector<int32_t> frontier, next;
    // Each non-zero cell seeds the frontier. Every pass adds one ring, and new cells are set to
    // 255 so they are never queued twice; one cell grown for two passes with four neighbours
    // becomes a diamond of 1 + 4 + 8 = 13 cells.
    for (size_t i = 0; i < grown.size(); ++i)
        if (grown[i] != 0) frontier.push_back(int32_t(i));
    for (int pass = 0; pass < passes && !frontier.empty(); ++pass) {
        next.clear();
        for (int32_t index : frontier) {
            const int x = index % width, y = index / width;
            for (int k = 0; k < neighbours; ++k) {
                int nx = x + offsets[k][0], ny = y + offsets[k][1];
                // With wrap a step off one edge comes back on the opposite edge, so x = -1 becomes
                // width - 1; without wrap the step is dropped.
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
    // Only an image-file mask with pixels is converted, resized and reduced. Any other source
    // passes maskImage through unchanged.
    if (settings.maskSource == MaskSource::ImageFile && maskImage && maskImage->data) {
        if (maskImage->format != PixelFormat::Rgba8) {
            converted = toRgba8(*maskImage);
            mask = &converted.image;
        }
        // If the conversion failed, mask->data is null, so neither this step nor the next one
        // runs.
        if (mask->data && (mask->width != source.width || mask->height != source.height)) {
            resampled = nearestResizedCopy(*mask, source.width, source.height);
            mask = &resampled.image;
        }
        // A Box reduction over the same grid gives one mask value per cell. A 1:1 grid needs no
        // reduction, and a failed reduction leaves no mask image at all.
        if (mask->data && mask->width == source.width && mask->height == source.height && !grid.isOneToOne()) {
            reduced = downscaleOverGrid(*mask, grid, DownscaleMethod::Box, false, false);
            mask = reduced.image.data ? &reduced.image : nullptr;
        }
    }
    return buildMaskFromImage(cells, settings, mask);
}

void runArtifactsAndWear(Image& cells, const ProcessingSettings& s, const std::vector<uint8_t>& mask) {
    // Artifacts run before wear, and both take the same wear seed.
    if (s.artifactBanding > 0.0f || s.artifactChannelBleed > 0.0f || s.artifactNoise > 0.0f)
        maskAware(cells, mask, [&](Image& image) {
            applyArtifacts(image, s.artifactBanding, s.artifactChannelBleed, s.artifactNoise, s.wearSeed);
        });
    if (s.wearGrime > 0.0f || s.wearEdgeWear > 0.0f)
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
    // Rule 0 always comes from the main fields. The extra count is clamped, so a count of -3 gives
    // no extra rules and a return value of 1.
    rules[0] = ColorReplaceRule{settings.colorReplaceFrom, settings.colorReplaceTo, settings.colorReplaceTolerance};
    const int extra = std::clamp(settings.colorReplaceMoreCount, 0, colorReplaceMoreSlots);
    for (int i = 0; i < extra; ++i) rules[size_t(i) + 1] = settings.colorReplaceMore[size_t(i)];
    return extra + 1;
}

void applyPalette(const PaletteApplication& context, Image& cells) {
    const ProcessingSettings& s = context.settings;
    const bool dither = s.ditherMode != DitherMode::None;
    // With neither dither nor speck removal, the remap applies the strength itself and no copy is
    // needed.
    if (!dither && s.removeSpecks <= 0) {
        remapToPaletteParallel(cells, context.matcher, context.strength);
        return;
    }
    // Below full strength the result is blended with the unmapped cells.
    OwnedImage before;
    // The copy is made only when a blend follows; if it cannot be made, the whole palette step is
    // skipped.
    if (context.strength < 1.0f) {
        before = ImageOps::copy(cells);
        if (!before.image.data) return;
    }
    if (dither) {
        const DitherOptions options{s.ditherPatternScale, s.ditherSerpentine, s.ditherShadows, s.ditherHighlights,
                                    s.tileSafe};
        applyDither(cells, context.matcher, s.ditherMode, s.ditherStrength, options, context.blueNoise);
    } else {
        // Small-patch removal after the remap, so small patches are judged in palette colours.
        remapToPaletteParallel(cells, context.matcher, 1.0f);
        removeSmallPatches(cells, s.removeSpecks, s.tileSafe);
    }
    if (before.image.data) blendFrom(before.image, cells, context.strength);
}

ProcessOutput processImage(const Image& source, const ProcessingSettings& settings, const ProcessInputs& inputs) {
    // Outside the image limits nothing downstream could hold the result.
    if (!isValidImage(source)) return ProcessOutput{};
    // With the pipeline off, the output has only the RGBA8 copy and its transparency flag, and no
    // grid edges.
    if (!settings.enabled) {
        ProcessOutput out;
        out.expanded = toRgba8(source);
        if (out.expanded.image.data) out.hasTransparency = anyAlphaBelowOpaque(out.expanded.image);
        return out;
    }
    // processCells is called with expand left at its default of true.
    return PixelPipeline::processCells(PixelPipeline::reduceToCells(source, settings, inputs.maskImage), settings,
                                       inputs);
}

namespace PixelPipeline {

ProcessOutput processCells(Cells&& cells, const ProcessingSettings& settings, const ProcessInputs& inputs,
                           bool expand) {
    const bool paletteStep = hasPaletteStep(settings, inputs.palette);
    prepareCells(cells, settings, paletteStep);
    std::optional<PaletteMatcher> matcher;
    // A target with no colours gives no matcher; finishCells then leaves out the outline and the
    // colour replacement.
    if (paletteStep)
        matcher = mapToPalette(cells, settings, choosePalette(cells, settings, inputs.palette), inputs.blueNoise);
    return finishCells(std::move(cells), settings, matcher ? &*matcher : nullptr, expand);
}

namespace {

// reduceToCells after the reduction: hard transparency and the mask.
Cells finishReduction(OwnedImage cells, CellGrid grid, const Image& source, const ProcessingSettings& settings,
                      const Image* maskImage);

}  // namespace

Cells reduceToCells(const Image& source, const ProcessingSettings& settings, const Image* maskImage) {
    if (!isValidImage(source)) return Cells{};
    CellGrid grid = buildCellGrid(source.width, source.height, settings);
    // A grid without columns or rows gives cells with no pixels, but the grid is kept so that its
    // edges still reach the output.
    if (grid.columns() < 1 || grid.rows() < 1) return Cells{.grid = std::move(grid)};
    OwnedImage cells(preprocessAndDownscale(source, settings, grid));
    return finishReduction(std::move(cells), std::move(grid), source, settings, maskImage);
}

bool reducesWhileDecoding(const ProcessingSettings& settings, const CellGrid& grid, const Image* maskImage) {
    // The mask image is read only when masking is on, its source is an image file and a mask image
    // was given.
    const bool readsMaskImage = settings.maskEnabled && settings.maskSource == MaskSource::ImageFile && maskImage;
    return settings.enabled && !hasFullResolutionFilters(settings) && !grid.isOneToOne() &&
           RowDownscaler::handles(settings.downscaleMethod) && !readsMaskImage;
}

Cells cellsFromReduction(Image reduced, CellGrid grid, const ProcessingSettings& settings) {
    OwnedImage cells(reduced);
    if (cells.empty()) return Cells{.grid = std::move(grid)};
    posterizeReduced(cells.image, settings);
    // Without a mask image the mask is built from the cells alone.
    return finishReduction(std::move(cells), std::move(grid), Image{}, settings, nullptr);
}

namespace {

Cells finishReduction(OwnedImage cells, CellGrid grid, const Image& source, const ProcessingSettings& settings,
                      const Image* maskImage) {
    if (!cells.image.data) return Cells{.grid = std::move(grid)};

    // Hard transparency comes before the scan, so the transparency flag describes the cells after
    // the rule.
    if (settings.preserveAlpha && isValidRgba8(cells.image)) applyAlphaRule(cells.image, settings.alphaThreshold);
    const bool hasTransparency = anyAlphaBelowOpaque(cells.image);
    std::vector<uint8_t> mask;
    if (settings.maskEnabled) mask = buildCellMask(cells.image, source, grid, settings, maskImage);
    // Masking that produced an empty mask turns off every cell stage, and the reduced cells pass
    // through unchanged.
    const bool stagesApply = !settings.maskEnabled || !mask.empty();
    return Cells{.grid = std::move(grid),
                 .image = std::move(cells),
                 .mask = std::move(mask),
                 .hasTransparency = hasTransparency,
                 .stagesApply = stagesApply};
}

}  // namespace

bool hasPaletteStep(const ProcessingSettings& settings, const Palette* palette) {
    // A palette needs a pointer and at least one colour; the colour limit alone is also enough for
    // a palette step.
    const bool usePalette = settings.paletteEnabled && palette && !palette->colors.empty();
    return usePalette || settings.limitColorsEnabled;
}

void prepareCells(Cells& cells, const ProcessingSettings& settings, bool paletteStep) {
    // This is set even when the stages do not apply, so finishCells sees it either way.
    cells.paletteStep = paletteStep;
    if (!cells.stagesApply) return;
    Image& image = cells.image.image;
    if (paletteStep) {
        // With a palette step, speck removal happens inside applyPalette, after the remap, and not
        // here.
        runArtifactsAndWear(image, settings, cells.mask);
    } else if (settings.removeSpecks > 0) {
        maskAware(image, cells.mask,
                  [&](Image& target) { removeSmallPatches(target, settings.removeSpecks, settings.tileSafe); });
    }
    // An outer outline may reach just outside the masked cells.
    std::vector<uint8_t> grownMask = cells.mask;
    if (settings.outlineMode == OutlineMode::Outer && settings.outlineWidth > 0 && !grownMask.empty())
        grownMask = growMask(std::move(grownMask), image.width, image.height, settings.outlineWidth,
                             settings.outlineDiagonals, settings.tileSafe);
    // The marks are built over the whole image and then cut back to the grown mask.
    cells.outlineMarks = buildOutlineMask(image, outlineParamsFromSettings(settings));
    if (!cells.outlineMarks.empty() && !grownMask.empty()) restrictOutlineMask(cells.outlineMarks, grownMask);
    const bool anyLeft =
        std::any_of(cells.outlineMarks.begin(), cells.outlineMarks.end(), [](uint8_t m) { return m != 0; });
    // This stays false when the outline mode is None, and also when the stages do not apply,
    // because of the early return above.
    cells.outlineFoundNothing = settings.outlineMode != OutlineMode::None && !anyLeft;
}

PaletteTarget choosePalette(const Cells& cells, const ProcessingSettings& settings, const Palette* palette) {
    if (!cells.stagesApply) return PaletteTarget{};
    if (settings.paletteEnabled && palette && !palette->colors.empty())
        return PaletteTarget{palette->colors, settings.paletteImpact};
    const Image list[] = {cells.image.image};
    // A generated palette is always applied at full strength.
    return PaletteTarget{generatePaletteFromImage(list, settings.limitColors), 1.0f};
}

std::optional<PaletteMatcher> mapToPalette(Cells& cells, const ProcessingSettings& settings,
                                           const PaletteTarget& target, const Image* blueNoise) {
    if (!cells.stagesApply || target.colors.empty()) return std::nullopt;
    Image& image = cells.image.image;
    // The matcher's lookup estimate is the cell count, times 8 when dithering; 64 x 64 dithered
    // cells give 32768.
    const int64_t lookups = int64_t(image.width) * image.height * (settings.ditherMode != DitherMode::None ? 8 : 1);
    std::optional<PaletteMatcher> matcher(std::in_place, target.colors, settings.colorMatch, lookups);
    // At strength 0 nothing is mapped, but the matcher is still returned, so the finish can snap
    // colours to the palette.
    if (target.strength > 0.0f)
        maskAware(image, cells.mask, [&](Image& cellsImage) {
            applyPalette(PaletteApplication{settings, *matcher, target.strength, blueNoise}, cellsImage);
        });
    return matcher;
}

ProcessOutput finishCells(Cells&& cells, const ProcessingSettings& settings, const PaletteMatcher* matcher,
                          bool expand) {
    OwnedImage taken = std::move(cells.image);
    Image& image = taken.image;
    ProcessOutput out;
    // The grid edges are copied before the pixel check, so an output with no pixels still reports
    // the grid.
    out.xEdges = cells.grid.xEdges;
    out.yEdges = cells.grid.yEdges;
    if (!image.data) return out;

    if (cells.stagesApply) {
        // A palette step that had no colours to map to leaves the cells as they are.
        if (!cells.paletteStep || matcher) {
            applyOutline(image, cells.outlineMarks, outlineParamsFromSettings(settings), settings.outlineColor,
                         settings.outlineSelective, matcher);
            if (settings.colorReplaceEnabled) {
                std::array<ColorReplaceRule, colorReplaceMaxRules> rules{};
                const int count = gatherColorReplaceRules(settings, rules);
                // With a matcher, the replacement targets are moved onto palette colours before
                // any cell is replaced.
                if (matcher) snapReplaceTargetsToPalette(rules.data(), count, *matcher);
                maskAware(image, cells.mask,
                          [&](Image& target) { replaceColors(target, rules.data(), count, matcher != nullptr); });
            }
        }
        // With a palette step these ran before it (prepareCells); moving them
        // here would change the colours the palette sees.
        if (!cells.paletteStep) runArtifactsAndWear(image, settings, cells.mask);
    }

    // Later stages only ever raise alpha, so without transparency after the
    // reduction there is no transparent cell whose edge could need filling.
    if (cells.hasTransparency) fillTransparentEdges(image);
    const CellGrid& grid = cells.grid;
    // For a 1:1 grid the cells are already full size, so they go to expanded whatever the value of
    // expand.
    if (grid.isOneToOne()) {
        out.expanded = std::move(taken);
    } else if (!expand) {
        out.cells = std::move(taken);
    } else if (isValidRgba8(image) && image.width == grid.columns() && image.height == grid.rows()) {
        out.expanded = expandCellsToGrid(image, grid);
        if (out.expanded.image.data) out.cells = std::move(taken);
    }
    out.cellMask = std::move(cells.mask);
    out.hasTransparency = cells.hasTransparency;
    out.outlineFoundNothing = cells.outlineFoundNothing;
    return out;
}

// The whole-image stages must all be off: no mask, no outline, no replacement, no artifacts, no
// wear. The palette must run at full impact. A dither mode must be able to stream, and without
// dither speck removal must be off.
bool CellRowStream::handles(const ProcessingSettings& s, const Palette* palette) {
    const bool usePalette = s.paletteEnabled && palette && !palette->colors.empty();
    const bool dither = s.ditherMode != DitherMode::None;
    const DitherOptions options{s.ditherPatternScale, s.ditherSerpentine, s.ditherShadows, s.ditherHighlights,
                                s.tileSafe};
    return s.enabled && usePalette && !s.maskEnabled && s.paletteImpact >= 1.0f &&
           s.outlineMode == OutlineMode::None && !s.colorReplaceEnabled && s.artifactBanding <= 0.0f &&
           s.artifactChannelBleed <= 0.0f && s.artifactNoise <= 0.0f && s.wearGrime <= 0.0f &&
           s.wearEdgeWear <= 0.0f && (dither ? RowDither::streams(s.ditherMode, options) : s.removeSpecks <= 0);
}

CellRowStream::CellRowStream(const ProcessingSettings& s, const ProcessInputs& inputs, int columns, int rows)
    : settings_(s), columns_(columns) {
    // As mapToPalette builds it for the whole cell image.
    const bool dither = s.ditherMode != DitherMode::None;
    // The lookup estimate is the same one mapToPalette makes, so the matcher is built as it would
    // be for the whole cell image.
    const int64_t lookups = int64_t(columns) * rows * (dither ? 8 : 1);
    matcher_.emplace(inputs.palette->colors, s.colorMatch, lookups);
    if (dither) {
        const DitherOptions options{s.ditherPatternScale, s.ditherSerpentine, s.ditherShadows, s.ditherHighlights,
                                    s.tileSafe};
        dither_ = std::make_unique<RowDither>(*matcher_, s.ditherMode, s.ditherStrength, options, inputs.blueNoise,
                                              columns, rows);
    }
}

CellRowStream::~CellRowStream() = default;

void CellRowStream::row(uint8_t* pixels, int j) {
    const size_t count = size_t(columns_);
    // The steps run in the same order as cellsFromReduction and finishReduction: posterize, hard
    // transparency, then the transparency scan.
    posterizePixels(pixels, count, settings_);
    if (settings_.preserveAlpha) {
        const int threshold = settings_.alphaThreshold;
        for (size_t i = 0; i < count; ++i) {
            uint8_t& a = pixels[i * 4 + 3];
            a = a != 0 && a >= threshold ? 255 : 0;
        }
    }
    // The scan stops at the first row that has a cell below full alpha; later rows are not
    // checked.
    for (size_t i = 0; i < count && !hasTransparency_; ++i) hasTransparency_ = pixels[i * 4 + 3] != 255;
    if (!dither_) {
        // Without dither each row is remapped at the palette impact, which handles() required to
        // be at least 1.
        remapRowToPalette(pixels, columns_, *matcher_, settings_.paletteImpact);
        return;
    }
    // Once one row has failed, every later row is left unmapped here, and finish maps those rows.
    if (failedRow_ >= 0) return;
    try {
        dither_->row(pixels, j);
    } catch (const std::bad_alloc&) {
        failedRow_ = j;
    }
}

ProcessOutput CellRowStream::finish(Image reduced, CellGrid grid, bool expand) {
    OwnedImage image(reduced);
    // With no pixels, finishCells still returns the grid edges.
    if (image.empty()) return finishCells(Cells{.grid = std::move(grid)}, settings_, nullptr, expand);
    // As applyDither does when memory runs out: what is left goes to the
    // nearest colours (rows already dithered hold palette colours).
    if (failedRow_ >= 0) mapToNearestColors(image.image, *matcher_);
    // These cells have no mask and no outline marks, and the stages apply with a palette step.
    // finishCells therefore gets the matcher and runs only the steps that handles() left on.
    Cells cells{.grid = std::move(grid), .image = std::move(image), .hasTransparency = hasTransparency_,
                .stagesApply = true, .paletteStep = true};
    return finishCells(std::move(cells), settings_, &*matcher_, expand);
}

}  // namespace PixelPipeline
