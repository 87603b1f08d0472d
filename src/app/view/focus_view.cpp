#include "app/view/focus_view.h"

#include "app/state/focused_tool.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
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

void serve(const Document& document, WindowRequests& requests, WindowFlags& windows, FocusedTool& focusedTool,
           StatusLine& status, Mode& mode, const ToggleInput& input) {
    const bool hasTextures = !document.textures.empty();
    const bool documentOpen = document.modelLoaded || hasTextures;
    if (requests.focusViewToggleRequested && documentOpen) {
        mode = toggledMode(mode, document.modelLoaded, input.lastHoveredImage, hasTextures);
        const std::string message =
            formatText("Focus view. Press %s to bring the columns back.", input.keyLabel.c_str());
        if (mode != Off)
            setStatus(status, message, StatusKind::Info);
        else if (status.text == message)
            setStatus(status, "", StatusKind::Info);
    }
    requests.focusViewToggleRequested = false;
    mode = validMode(mode, document.modelLoaded, hasTextures);
    windows.focusViewActive = mode != Off;
    if (mode == ModelAlone && FocusedTools::picking(focusedTool)) {
        FocusedTools::cancelPick(focusedTool);
        setStatus(status, "Canceled the color pick.", StatusKind::Info);
    }
}

}  // namespace FocusView
