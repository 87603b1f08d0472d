// Drawing and input of the Image Tools canvases: the toolbar above each,
// mouse panning and wheel zoom, auto-scroll while a handle is dragged, the
// image over a dark checker with its pixel grid, and handles and edges.
// Inside an ImGui frame on the user-interface thread.
#pragma once

#include <imgui.h>

#include "tools/image_tools/canvas_math.h"

namespace RipCanvasUi {

// The zoom steps, the zoom, the optional grid checkbox and an info text, in
// a row `rowWidth` wide from the cursor: what does not fit wraps.
void drawViewToolbar(const char* id, CanvasView& view, bool* pixelGrid, const char* info, float rowWidth);
void handleCanvasZoomPan(CanvasView& view, const ImVec2& position, const ImVec2& size, bool leftPans);
// True when the pan moved.
bool autoScrollCanvas(CanvasView& view, float imageWidth, float imageHeight, const ImVec2& position,
                      const ImVec2& size);
void ensureCheckerTexture(RipPanel& panel);
void drawCanvasImage(const RipPanel& panel, const RipCanvas::Layout& layout, const Texture2D& texture,
                     RipCanvas::ImageSize image, RipCanvas::CanvasRect canvas, bool grid);
void drawHandle(ImDrawList* draw, float x, float y, bool highlighted);
void drawEdgeLine(ImDrawList* draw, const ImVec2& a, const ImVec2& b);
// Keeps the arrow keys for the canvas on this frame: while one is down, the
// keyboard navigation does not move.
void claimArrowKeys();

}  // namespace RipCanvasUi
