/*
 * Produces one finished frame of an animation loop. renderAnimationFrame checks the frame count
 * and sizes, reserves the scratch frame that the moving effects share, and runs the effects. It
 * then stores the result in the ghost ring and draws the earlier frames over it, and can expand
 * the result to the grid's size. The ring carries state between calls, so frames must come in
 * order from 0, where the ring is filled again.
 */
#include "anim/frame_renderer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "anim/animation_effects.h"
#include "core/frame_limits.h"
#include "anim/ghost_trails.h"
#include "core/image_resize.h"

namespace {

using AnimationRender::SourceFrame;

bool fitsFrameLimits(int64_t width, int64_t height) {
    // Both sides must lie between 1 and the platform maximum, and the area must stay within the
    // render limit. The values are 64-bit, so the product cannot overflow.
    return width >= 1 && height >= 1 && width <= ImageLimits::maxSide && height <= ImageLimits::maxSide &&
           width * height <= FrameLimits::maxRenderedPixels;
}


// At frame 0 the ring is filled with the end of the loop, so that frame 0
// shows the trails of the last frames and the loop has no jump.
bool primeGhostRing(AnimationRender::RenderState& state, const AnimationRender::FrameSource& source, int n,
                    const Image& current, const AnimationEffectSettings& effects, const PaletteMatcher* matcher) {
    clearGhostRing(state);
    const int m = std::min(effects.ghost.trailLength, 8);
    // Fills the ring with the last min(trailLength, 8) frames in order. For example, n = 2 with
    // trailLength 3 gives j = -1, 0, 1, which are frames 1, 0 and 1.
    for (int j = n - m; j <= n - 1; ++j) {
        const int v = (n + j % n) % n;  // a trail longer than the loop repeats frames
        const SourceFrame frame = source(v);
        if (!frame.image.data || frame.image.width != current.width || frame.image.height != current.height)
            return false;
        // Each frame is rendered with its own index, so its trail looks the way that frame looks
        // when shown.
        OwnedImage done = applyFrameEffects(state, frame.image, v, effects, matcher);
        if (!done.image.data) return false;
        pushGhostFrame(state, done.image, effects.ghost.trailLength);
    }
    return true;
}

}  // namespace

OwnedImage renderAnimationFrame(AnimationRender::RenderState& state, const AnimationRender::FrameSource& source,
                                int i, const AnimationEffectSettings& effects, const Palette* palette,
                                const CellGrid* grid) {
    const int n = effects.frameCount;
    if (n < 1 || n > int(FrameLimits::maxFrames)) return OwnedImage{};

    const SourceFrame frame = source(i);
    const Image& image = frame.image;
    if (!image.data || !fitsFrameLimits(image.width, image.height)) return OwnedImage{};

    // Expansion is asked for only when the grid has cells and its column and row counts differ
    // from its pixel extents. The image must then be exactly one pixel per cell.
    const bool expand = grid && grid->columns() >= 1 && grid->rows() >= 1 &&
                        (grid->columns() != grid->xEdges.back() || grid->rows() != grid->yEdges.back());
    if (expand && (image.width != grid->columns() || image.height != grid->rows() ||
                   !fitsFrameLimits(grid->xEdges.back(), grid->yEdges.back())))
        return OwnedImage{};

    if (effects.glitchEnabled || effects.chromaticEnabled || effects.crtEnabled) {
        const int64_t pixels = int64_t(image.width) * image.height;
        // The scratch is reserved once here for the effects to share. If the reservation fails,
        // the frame fails.
        if (state.scratchCapacity < pixels && !state.reserveScratch(pixels)) return OwnedImage{};
    }

    const PaletteMatcher* matcher = effectPaletteMatcher(state, palette, effects);
    const bool ghost = effects.ghostEnabled && effects.ghost.trailLength > 0;
    if (ghost && i == 0 && !primeGhostRing(state, source, n, image, effects, matcher)) return OwnedImage{};

    OwnedImage output = applyFrameEffects(state, image, i, effects, matcher);
    if (!output.image.data) return OwnedImage{};

    if (ghost) {
        pushGhostFrame(state, output.image, effects.ghost.trailLength);
        std::vector<const Image*> trails;
        const int capacity = state.ringCapacity;
        // The newest slot, head - 1, holds this frame, and k runs from the oldest down to 1, the
        // previous frame. Adding 2 * capacity keeps the index positive: capacity 4 and head 0 give
        // slot 2 for k = 1.
        for (int k = state.ringCount - 1; k >= 1; --k)
            trails.push_back(&state.ring[size_t(((state.ringHead - 1) + 2 * capacity - k) % capacity)].image);
        drawGhostTrails(output.image, trails, effects.ghost);
    } else if (state.ringCount > 0) {
        clearGhostRing(state);
    }

    if (!expand) return output;
    return expandCellsToGrid(output.image, *grid);
}

OwnedImage renderStillAnimationFrame(AnimationRender::RenderState& state, const Image& still, int i,
                                     const AnimationEffectSettings& effects, const Palette* palette,
                                     const CellGrid* grid) {
    if (effects.frameCount > AnimationRender::maxStillFrames) return OwnedImage{};
    const AnimationRender::FrameSource source = [&still](int) { return SourceFrame{still, nullptr}; };
    return renderAnimationFrame(state, source, i, effects, palette, grid);
}
