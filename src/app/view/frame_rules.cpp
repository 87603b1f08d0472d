#include "app/frame_rules.h"

#include "app/focus_view.h"
#include "app/material_rows.h"

namespace FrameRules {

ShownWindows shownWindows(const AppState& state, int focusMode) {
    ShownWindows shown;
    const bool documentOpen = state.modelLoaded || !state.textures.empty();
    shown.model = state.modelLoaded && focusMode != FocusView::ImageAlone;
    shown.image = focusMode != FocusView::ModelAlone;
    shown.textures = focusMode == FocusView::Off && MaterialRows::panelWanted(state);
    shown.settings = focusMode == FocusView::Off && documentOpen;
    return shown;
}

void serveGifExportRequest(AppState& state, float workWidth, float workHeight, float fontSize) {
    if (!state.showGifExportRequest || state.gifExportOpen) return;
    const float unit = fontSize / 18.0f;
    const bool fits = workWidth >= 1200.0f * unit && workHeight >= 600.0f * unit;
    state.showGifExportRequest = fits;
    state.gifExportOpen = fits;
}

bool stepFocusRequest(AppState& state, std::string& target, int& attempts,
                      const std::function<bool(const std::string&)>& exists) {
    if (!state.focusWindowRequest.empty()) {
        target = std::move(state.focusWindowRequest);
        state.focusWindowRequest.clear();
        attempts = 0;
    }
    if (target.empty()) return false;
    if (exists(target)) return true;
    if (++attempts > 10) target.clear();
    return false;
}

}  // namespace FrameRules
