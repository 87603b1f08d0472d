// The focus-view mode: one view filling the window. 0 off, 1 the 3D view
// alone, 2 the image view alone. Changed only by the toggle request and by
// the rule that a mode whose view has nothing to show falls back to 0.
#pragma once

#include <string>

struct AppState;

namespace FocusView {

constexpr int Off = 0;
constexpr int ModelAlone = 1;
constexpr int ImageAlone = 2;

// The mode a toggle gives (a document must be open): off when on; else the
// image alone without a model; else the view the pointer was last over, the
// image only when there are textures.
int toggledMode(int mode, bool modelLoaded, bool lastHoveredImage, bool hasTextures);

// Mode 1 without a model, or 2 without textures, becomes 0.
int validMode(int mode, bool modelLoaded, bool hasTextures);

// Serves the frame's toggle request and the validity rule on `mode`:
// posts "Focus view. Press %s to bring the columns back." (with `keyLabel`)
// when a mode starts, clears that message (and only that one) when it ends,
// sets focusViewActive, and cancels a colour pick the hidden image view
// cannot serve. The request is consumed on every call.
void serve(AppState& state, int& mode, bool lastHoveredImage, const std::string& keyLabel);

}  // namespace FocusView
