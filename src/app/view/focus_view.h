// The focus-view mode: one view filling the window, or off. Changed only by
// the toggle request and by the rule that a mode whose view has nothing to
// show falls back to off.
#pragma once

#include <string>

struct Document;
struct FocusedTool;
struct StatusLine;
struct WindowFlags;
struct WindowRequests;

namespace FocusView {

enum class Mode : int { Off = 0, ModelAlone = 1, ImageAlone = 2 };
using enum Mode;

// The mode a toggle gives (a document must be open): off when on; else the
// image alone without a model; else the view the pointer was last over, the
// image only when there are textures.
Mode toggledMode(Mode mode, bool modelLoaded, bool lastHoveredImage, bool hasTextures);

// The model alone without a model, or the image alone without textures, becomes off.
Mode validMode(Mode mode, bool modelLoaded, bool hasTextures);

// What the frame tells a toggle: whether the pointer was last over the image
// view (else the 3D view), and the label of the key the message names.
struct ToggleInput {
    bool lastHoveredImage = false;
    std::string keyLabel;
};

// Serves the frame's toggle request and the validity rule on `mode`:
// posts "Focus view. Press %s to bring the columns back." (with the input's
// key label) when a mode starts, clears that message (and only that one)
// when it ends, sets focusViewActive, and cancels a colour pick the hidden
// image view cannot serve. The request is consumed on every call.
void serve(const Document& document, WindowRequests& requests, WindowFlags& windows, FocusedTool& focusedTool,
           StatusLine& status, Mode& mode, const ToggleInput& input);

}  // namespace FocusView
