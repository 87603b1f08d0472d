// Which of the docked windows the frame draws, and the size a window must
// have to open GIF Export: the frame's decisions that need no window.
#pragma once

#include <functional>
#include <string>

#include "app/view/focus_view.h"

struct WindowFlags;
struct WindowRequests;
struct WindowRequests;
struct Document;

namespace FrameRules {

struct ShownWindows {
    bool model = false;     // "3D###3D", docked (or alone in focus mode 1)
    bool image = false;     // "Image###Image"
    bool textures = false;  // "Textures###Textures"
    bool settings = false;  // "Settings###Settings"
};

// The 3D view with a model unless the image view fills the window; the image
// view unless the 3D view does (with nothing open it shows the empty state);
// Textures only without a focus mode, for a model with more than one texture
// or with a used material that lacks a base colour; Settings only without a
// focus mode, with a document open.
ShownWindows shownWindows(const Document& document, FocusView::Mode focusMode);

// A GIF Export request opens the window only on a work area of at least
// 1200 x 600 units; either way the request is consumed.
void serveGifExportRequest(WindowFlags& windows, WindowRequests& requests, float workWidth, float workHeight,
                           float fontSize);

// A window-focus request: taken into `target` (attempts restart); while the
// target is set, a window that `exists` ends it, and a target not found on
// 11 frames is dropped. True when the target is to be focused now; the
// caller focuses it and empties the target.
bool stepFocusRequest(WindowRequests& requests, std::string& target, int& attempts,
                      const std::function<bool(const std::string&)>& exists);

}  // namespace FrameRules
