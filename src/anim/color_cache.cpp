/*
 * Builds and caches the one palette every frame of an animation shares when the colour limit
 * generates it. sampleFrameIndices picks evenly spread frames within the cell budget.
 * sharedPalette holds the cache's mutex, returns the stored list when source, settings and mask
 * generation match, and otherwise reduces each sampled frame to cells, prepares them up to the
 * palette step, builds one palette from all of them and records what it was built for.
 */
#include "anim/color_cache.h"

#include <algorithm>
#include <span>

#include "core/cell_grid.h"
#include "core/palette_generation.h"
#include "core/process_image.h"
#include "platform/owned_image.h"

namespace {

// The collected pre-palette images, freed however the build ends; `images`
// views them for the palette builder.
struct ImageList {
    std::vector<OwnedImage> owned;
    std::vector<Image> images;
};

bool generatesPalette(const ProcessingSettings& settings, const Palette* palette) {
    // A non-empty given palette with the palette step on means no palette is generated here.
    const bool givenPalette = settings.paletteEnabled && palette && !palette->colors.empty();
    return settings.enabled && settings.limitColorsEnabled && !givenPalette;
}

}  // namespace

std::vector<int> sampleFrameIndices(int count, uint64_t pixelsPerFrame) {
    std::vector<int> indices;
    if (count < 1) return indices;
    // The budget in frames: with 1000 x 1000 cells per frame, 16,000,000 / 1,000,000 allows 16
    // frames; zero cells per frame lets every frame through.
    const uint64_t budget = pixelsPerFrame == 0 ? uint64_t(count) : AnimationRender::paletteSampleBudget / pixelsPerFrame;
    // At least one frame is sampled, even when a single frame is over the budget.
    const int64_t n = uint64_t(count) < budget ? count : std::max<int64_t>(1, int64_t(budget));
    indices.reserve(size_t(n));
    // k * count / n spreads the picks evenly; count 100 with n 16 gives 0, 6, 12, ... 93.
    for (int64_t k = 0; k < n; ++k) indices.push_back(int(k * count / n));
    return indices;
}

namespace AnimationRender {

std::shared_ptr<const std::vector<Color>> ColorCache::sharedPalette(ColorCache& cache,
                                                                    const std::shared_ptr<AnimationSource>& source,
                                                                    const ProcessingSettings& settings,
                                                                    const Palette* palette, const Image* mask,
                                                                    int maskGeneration) {
    if (!source || !generatesPalette(settings, palette)) return nullptr;
    // The lock covers both the lookup and the build, so callers with the same inputs wait for one
    // build instead of each making their own.
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.palette && cache.frames == source && cache.maskGeneration == maskGeneration &&
        settingsEqual(cache.settings, settings))
        return cache.palette;

    const CellGrid grid = buildCellGrid(source->width, source->height, settings);
    // Cells per frame follow the cell grid; without a grid every pixel counts as a cell.
    const uint64_t cellsPerFrame = grid.columns() > 0 && grid.rows() > 0
                                       ? uint64_t(grid.columns()) * uint64_t(grid.rows())
                                       : uint64_t(std::max(source->width, 0)) * uint64_t(std::max(source->height, 0));

    const std::vector<int> sampled = sampleFrameIndices(int(source->frames.size()), cellsPerFrame);
    ImageList collected;
    collected.owned.reserve(sampled.size());
    collected.images.reserve(sampled.size());
    // Each sampled frame's cells as they are just before the palette step.
    for (int index : sampled) {
        const Image& frame = source->frames[size_t(index)].image;
        PixelPipeline::Cells cells = PixelPipeline::reduceToCells(frame, settings, mask);
        // Frames where the stages do not apply add no image to the palette input.
        if (!cells.stagesApply) continue;
        PixelPipeline::prepareCells(cells, settings, true);
        collected.images.push_back(cells.image.image);
        collected.owned.push_back(std::move(cells.image));
    }
    auto colors = std::make_shared<const std::vector<Color>>(
        generatePaletteFromImage(std::span<const Image>(collected.images), settings.limitColors));

    // The cache fields are written only after the new list exists, so a build that throws leaves
    // the previous entry in place.
    cache.palette = colors;
    cache.frames = source;
    cache.settings = settings;
    cache.maskGeneration = maskGeneration;
    return colors;
}

}  // namespace AnimationRender
