// The focus-view mode: one view filling the window, or off. Changed only by
// the toggle request and by the rule that a mode whose view has nothing to
// show falls back to off.
#pragma once

#include <string>

struct AppState;

namespace FocusView {

enum class Mode : int { Off = 0, ModelAlone = 1, ImageAlone = 2 };
using enum Mode;

// The mode a toggle gives (a document must be open): off when on; else the
// image alone without a model; else the view the pointer was last over, the
// image only when there are textures.
Mode toggledMode(Mode mode, bool modelLoaded, bool lastHoveredImage, bool hasTextures);

// The model alone without a model, or the image alone without textures, becomes off.
Mode validMode(Mode mode, bool modelLoaded, bool hasTextures);

// Serves the frame's toggle request in `state` and the validity rule on
// `mode` (a toggle takes the view the pointer was last over, the image view
// when `lastHoveredImage`): posts "Focus view. Press %s to bring the columns
// back." (with `keyLabel`) when a mode starts, clears that message (and only
// that one) when it ends, sets focusViewActive, and cancels a colour pick
// the hidden image view cannot serve. The request is consumed on every call.
void serve(AppState& state, Mode& mode, bool lastHoveredImage, const std::string& keyLabel);

}  // namespace FocusView
