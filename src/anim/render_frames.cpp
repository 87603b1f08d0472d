/*
 * Renders every playback entry of a job into final frames. renderAnimationFrames resolves the map
 * recipe, gets a palette shared across frames from the colour cache, and builds a PipelineFrames
 * that processes source frames on request. Entry 0 is processed first so that its cell grid fixes
 * the output size and the limits are checked before any frame is kept. renderAnimationFrame then
 * pulls frames from the pipeline by index through one RenderState, and a failure, a cancel or an
 * exception empties the list.
 */
#include "anim/render_frames.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/frame_limits.h"
#include "anim/frame_renderer.h"
#include "core/cell_grid.h"
#include "core/normal_map.h"
#include "core/process_image.h"
#include "platform/text.h"

namespace {

using AnimationRender::SourceFrame;

// One frame through the pipeline. With the shared palette the colour limit
// maps to it instead of a palette of the frame's own; without one (none
// shared, or nothing opaque to build it from) each frame goes its own way.
ProcessOutput processFrame(const Image& frame, const ProcessingSettings& settings, const ProcessInputs& inputs,
                           const std::vector<Color>* sharedPalette) {
    // The cache hands out a palette only for enabled settings with the colour
    // limit on and no given palette in use.
    if (!sharedPalette || sharedPalette->empty()) return processImage(frame, settings, inputs);
    using namespace PixelPipeline;
    // Cells come from the frame and the mask and are prepared, then mapped to the shared palette;
    // finishCells gets the matcher when mapping made one, else null.
    Cells cells = reduceToCells(frame, settings, inputs.maskImage);
    prepareCells(cells, settings, true);
    const std::optional<PaletteMatcher> matcher =
        mapToPalette(cells, settings, PaletteTarget{*sharedPalette, 1.0f}, inputs.blueNoise);
    return finishCells(std::move(cells), settings, matcher ? &*matcher : nullptr);
}

SourceFrame ownedFrame(OwnedImage image) {
    SourceFrame frame;
    frame.image = image.image;
    frame.owner = std::make_shared<OwnedImage>(std::move(image));
    return frame;
}

// Produces the processed image of each playback entry, remembering the cell
// grid of the first success and whether any frame failed.
class PipelineFrames {
public:
    PipelineFrames(const AnimationRenderJob& job, const ProcessingSettings& settings, const ProcessInputs& inputs,
                   const std::vector<Color>* sharedPalette)
        : job_(job), settings_(settings), inputs_(inputs), sharedPalette_(sharedPalette) {}

    SourceFrame operator()(int index) {
        const int count = int(job_.playback.size());
        // Indexes wrap around the list in both directions: with 5 entries, index 7 gives 2 and
        // index -1 gives 4.
        const int entry = ((index % count) + count) % count;
        // Frame 0 was made before the loop to learn the grid; it is handed
        // out once instead of being processed again.
        if (entry == 0 && first_) {
            SourceFrame frame = std::move(*first_);
            first_.reset();
            return frame;
        }
        return process(entry);
    }

    // Processes entry 0 and keeps it for the first request.
    const SourceFrame& prepareFirst() {
        // Called once before rendering; renderAnimationFrames reads the grid and the failure flag
        // that this first call records.
        first_ = process(0);
        return *first_;
    }

    bool failed() const { return failed_; }
    bool gridKnown() const { return gridKnown_; }
    const CellGrid& grid() const { return grid_; }

private:
    SourceFrame process(int entry) {
        const int sourceFrame = job_.playback[size_t(entry)].sourceFrame;
        // A playback list made for another source must not read past its frames.
        if (sourceFrame < 0 || size_t(sourceFrame) >= job_.source->frames.size()) {
            failed_ = true;
            return SourceFrame{};
        }
        ProcessingSettings settings = settings_;
        // The offset is added in unsigned arithmetic, so a large seed wraps around instead of
        // overflowing: seed 10 at source frame 3 gives 13.
        if (job_.newNoiseEachFrame)
            settings.wearSeed = int32_t(uint32_t(settings.wearSeed) + uint32_t(sourceFrame));
        ProcessOutput out =
            processFrame(job_.source->frames[size_t(sourceFrame)].image, settings, inputs_, sharedPalette_);
        if (out.expanded.empty()) {
            failed_ = true;
            return SourceFrame{};
        }
        OwnedImage expanded = std::move(out.expanded);
        OwnedImage cells = std::move(out.cells);
        // Normal maps not processed as colour get their vectors renormalized after the pipeline,
        // on the expanded image and on the cells.
        if (job_.mapType == MapSlot::Normal && !job_.processAsColor) {
            renormalizeNormalMap(expanded.image);
            if (!cells.empty()) renormalizeNormalMap(cells.image);
        }
        // Only the first successful frame sets the grid; the edges of later frames are ignored.
        if (!gridKnown_) {
            grid_.xEdges = out.xEdges;
            grid_.yEdges = out.yEdges;
            gridKnown_ = true;
        }
        // The one-pixel-per-cell image is preferred when the pipeline made one; the expanded image
        // is released before the frame is wrapped.
        if (!cells.empty()) {
            expanded.reset();
            return ownedFrame(std::move(cells));
        }
        return ownedFrame(std::move(expanded));
    }

    const AnimationRenderJob& job_;
    const ProcessingSettings& settings_;
    // Held by value, unlike the job and the settings, which are references and must outlive this
    // object.
    const ProcessInputs inputs_;
    const std::vector<Color>* sharedPalette_;
    std::optional<SourceFrame> first_;
    CellGrid grid_;
    bool gridKnown_ = false;
    bool failed_ = false;
};

}  // namespace

AnimationRenderResult renderAnimationFrames(const AnimationRenderJob& job, const std::function<bool(int)>& progress) {
    AnimationRenderResult result;
    if (!job.source || job.playback.empty()) {
        result.error = tr("There are no frames to render.");
        return result;
    }
    const ProcessingSettings settings = mapRecipeForRole(job.settings, job.mapType, job.processAsColor);
    const Palette* palette = job.hasPalette ? &job.palette : nullptr;
    const Image* mask = job.mask.image.data ? &job.mask.image : nullptr;
    AnimationEffectSettings effects = job.effects;
    // The playback length, capped at the int range, tells the effects how many frames there are.
    effects.frameCount = int(std::min<size_t>(job.playback.size(), size_t(INT32_MAX)));

    // Without a cache from the job, the shared palette is built in a private cache that ends with
    // this call.
    const std::shared_ptr<AnimationRender::ColorCache> cache =
        job.colorCache ? job.colorCache : std::make_shared<AnimationRender::ColorCache>();
    // This shared_ptr keeps the palette alive for the whole render, because the pipeline holds
    // only a raw pointer to it.
    const std::shared_ptr<const std::vector<Color>> sharedPalette = AnimationRender::ColorCache::sharedPalette(
        *cache, job.source, settings, palette, mask, job.maskGeneration);

    ProcessInputs inputs;
    inputs.palette = palette;
    inputs.maskImage = mask;
    inputs.blueNoise = &job.blueNoise.image;
    PipelineFrames pipeline(job, settings, inputs, sharedPalette.get());
    const SourceFrame& first = pipeline.prepareFirst();
    if (!first.image.data || pipeline.failed()) {
        result.error = tr("Could not process the frames.");
        return result;
    }

    const CellGrid& grid = pipeline.grid();
    const int columns = grid.columns();
    const int rows = grid.rows();
    // Expansion only applies when the cell grid differs from the source size; otherwise the grid
    // size already equals the source size.
    const bool expand = job.sourceSize && columns >= 1 && rows >= 1 &&
                        (columns != job.source->width || rows != job.source->height);
    int width = first.image.width;
    int height = first.image.height;
    if (expand) {
        // The last edge of each axis gives the expanded size: 16 columns whose last x edge is 128
        // give a width of 128.
        width = grid.xEdges.back();
        height = grid.yEdges.back();
    } else if (columns >= 1 && rows >= 1) {
        width = columns;
        height = rows;
    }
    if (!checkFrameLimits(width, height, job.playback.size(), &result.error)) return result;
    if (int64_t(width) * height > FrameLimits::maxRenderedPixels) {
        result.error = tr("Each frame is too large to animate. The limit is 32 MP. Raise the pixel size.");
        return result;
    }

    AnimationRender::RenderState state;
    // std::ref makes the renderer call this same pipeline, so the kept first frame, the grid and
    // the failure flag are not copied away.
    const AnimationRender::FrameSource source = std::ref(pipeline);
    try {
        result.frames.reserve(job.playback.size());
        for (int i = 0; i < int(job.playback.size()); ++i) {
            // The grid is passed only when cells are expanded to the source size; an empty frame
            // is reported as lack of memory.
            OwnedImage frame(renderAnimationFrame(state, source, i, effects, palette, expand ? &grid : nullptr));
            if (frame.empty()) {
                result.frames.clear();
                result.error = tr("Not enough memory for the frames.");
                return result;
            }
            result.frames.push_back(std::move(frame));
            // Progress counts finished frames, 1 after the first; a false answer drops everything
            // rendered so far.
            if (progress && !progress(i + 1)) {
                result.frames.clear();
                result.canceled = true;
                return result;
            }
        }
    } catch (const std::exception& e) {
        result.frames.clear();
        result.error = e.what();
    }
    return result;
}
