/*
 * Decides the focus-view mode each frame from the toggle request and from what the open document
 * can show, then mirrors it into the app state. serve applies toggledMode only when a model or
 * textures exist, and applies validMode on every call.
 */
#include "app/view/focus_view.h"

#include "app/state/app_state.h"
#include "app/state/focused_tool.h"
#include "platform/text.h"

namespace FocusView {

Mode toggledMode(Mode mode, bool modelLoaded, bool lastHoveredImage, bool hasTextures) {
    if (mode != Off) return Off;
    if (!modelLoaded) return ImageAlone;
    if (!lastHoveredImage) return ModelAlone;
    return hasTextures ? ImageAlone : ModelAlone;
}

Mode validMode(Mode mode, bool modelLoaded, bool hasTextures) {
    if (mode == ModelAlone && !modelLoaded) return Off;
    if (mode == ImageAlone && !hasTextures) return Off;
    return mode;
}

void serve(AppState& state, Mode& mode, bool lastHoveredImage, const std::string& keyLabel) {
    const bool modelLoaded = state.document.modelLoaded;
    const bool hasTextures = !state.document.textures.empty();
    if (state.requests.focusViewToggleRequested && (modelLoaded || hasTextures)) {
        mode = toggledMode(mode, modelLoaded, lastHoveredImage, hasTextures);
        const std::string message = formatText("Focus view. Press %s to bring the columns back.", keyLabel.c_str());
        if (mode != Off)
            setStatus(state.status, message, StatusKind::Info);
        else if (state.status.text == message)
            setStatus(state.status, "", StatusKind::Info);
    }
    state.requests.focusViewToggleRequested = false;
    // This runs after the toggle, so a mode chosen this frame is checked at once. It also runs
    // every frame, so a mode whose content closed drops to Off.
    mode = validMode(mode, modelLoaded, hasTextures);
    state.windows.focusViewActive = mode != Off;
    if (mode == ModelAlone && FocusedTools::picking(state.focusedTool)) {
        FocusedTools::cancelPick(state.focusedTool);
        setStatus(state.status, "Canceled the color pick.", StatusKind::Info);
    }
}

}  // namespace FocusView
