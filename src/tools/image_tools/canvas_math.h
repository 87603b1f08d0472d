// The arithmetic of the Image Tools canvases, apart from drawing: zoom steps
// and the fit rule (shared with the image view), placing the image, keeping
// part of it in view, wheel zoom about the pointer, auto-scroll near the
// edges, picking handles and the pixel grid's strength. Lengths are screen
// pixels unless named units (font size / 18).
#pragma once

#include "tools/image_tools/rip_panel.h"

namespace RipCanvas {

float nextZoomStep(float zoom, int direction);
float fitZoom(float imageWidth, float imageHeight, float viewWidth, float viewHeight);

struct Layout {
    float originX = 0.0f;  // the image's top-left on screen
    float originY = 0.0f;
    float zoom = 1.0f;
};

// The image's size in its own pixels.
struct ImageSize {
    float width = 0.0f;
    float height = 0.0f;
};

// The canvas on screen.
struct CanvasRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Fits when asked, clamps the pan so at least 64 pixels of the image stay
// inside (or all of it, or the whole canvas), and places the image.
Layout layoutCanvas(CanvasView& view, ImageSize image, CanvasRect canvas, float margin);

// One wheel movement over the canvas: at most one zoom step per call, about
// the pointer (pointer relative to the canvas centre).
void wheelZoom(CanvasView& view, float wheel, float pointerX, float pointerY);

// Pan change on one axis while a handle is dragged near an edge; 0 when the
// image fits the canvas on that axis.
float autoScrollStep(float pointer, float canvasStart, float canvasSize, float imageScreenSize, float unit);

// The last handle within `radius` of the point that is nearest; -1 for none.
int nearestHandle(const float* xs, const float* ys, int count, float x, float y, float radius);

// Alpha of the pixel grid at a zoom; 0 below 4x.
int gridAlpha(float zoom);

}  // namespace RipCanvas
