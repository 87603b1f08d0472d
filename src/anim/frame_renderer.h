// One finished animation frame: the processed image of frame i from a frame
// source, the animation effects, the ghost trails of the frames before it,
// and, when asked, the expansion of the one-pixel-per-cell image back to the
// source size. Frames of one render go through one state in order from 0.
#pragma once

#include <functional>
#include <memory>

#include "anim/effect_settings.h"
#include "anim/render_state.h"
#include "core/cell_grid.h"
#include "core/palette.h"
#include "platform/image.h"
#include "platform/owned_image.h"

namespace AnimationRender {

// The image of a frame and the owner of its pixels; the owner is empty when
// the pixels belong to someone else (a still image).
struct SourceFrame {
    Image image{};
    std::shared_ptr<void> owner;
};

// Called with a renderer index; runs on the render's thread.
using FrameSource = std::function<SourceFrame(int index)>;

// Longest loop of frames made from one still image.
constexpr int maxStillFrames = 120;

}  // namespace AnimationRender

// Frame i of a loop of effects.frameCount frames. The palette (may be null)
// feeds the effects' palette matcher; a grid (may be null) that is not 1:1
// asks for expansion to its full size. Empty when the frame cannot be made.
OwnedImage renderAnimationFrame(AnimationRender::RenderState& state, const AnimationRender::FrameSource& source,
                                int i, const AnimationEffectSettings& effects, const Palette* palette,
                                const CellGrid* grid);

// Frame i of an animation made from one still image; empty when
// effects.frameCount is above 120.
OwnedImage renderStillAnimationFrame(AnimationRender::RenderState& state, const Image& still, int i,
                                     const AnimationEffectSettings& effects, const Palette* palette,
                                     const CellGrid* grid);
