// The "3D###3D" window: the open model through the retro renderer, with an
// orbiting camera that follows the mouse smoothly, the camera presets, the
// grid, framing and the "Retro 3D" look popup. The picture is made again only
// when its render key changes; a still scene costs one texture draw a frame.
#pragma once

#include "app/view/clip_playback.h"
#include "app/view/model_view_rules.h"
#include "gpu/render_target.h"
#include "ui/retro_preview_renderer.h"

struct AppState;
struct Document;

struct ModelViewPanel {
    RetroRenderer renderer;
    RenderTarget::Target renderTarget;
    bool renderTargetValid = false;
    ModelViewRules::PictureCache picture;
    ModelViewRules::Orbit orbit;
    ModelViewRules::CameraPose camera;
    bool showGrid = true;
    bool autoRotate = false;
    int viewWidth = 800, viewHeight = 600;
    int pictureWidth = 1600, pictureHeight = 1200;
    bool needsFraming = false;
    Vec3 modelCentre;
    int32_t seenGeneration = -1;
    bool advancing = false;  // auto-rotate or playback moved the view this frame
    ClipPlayback::Playback playback;
    bool directionSheetRunning = false;  // a direction sheet poses the model: playback holds still
};

namespace ModelView {

// The window, once a frame; `focusMode` draws it as the borderless full view.
void draw(ModelViewPanel& view, AppState& state, bool focusMode);

// Frees the picture and the renderer (GL context still current).
void release(ModelViewPanel& view);

// True while the camera moves or auto-rotate turns it: no idle throttling.
inline bool busy(const ModelViewPanel& view) { return view.orbit.moving || view.advancing; }

// Poses the open model at `clip` (-1: the pose it opened in) and `time`,
// and writes what moved into its GPU buffers; the next picture is made anew.
void poseModel(ModelViewPanel& view, Document& document, int clip, float time);

}  // namespace ModelView
