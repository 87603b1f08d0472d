/*
 * Frame rules for which dock windows are drawn and how window requests are served. The visible
 * windows come from the document and the focus mode. The GIF export window opens only in a large
 * enough work area, and a focus request is retried over several frames until its window exists.
 */
#include "app/view/frame_rules.h"

#include "app/document/material_rows.h"
#include "app/view/focus_view.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
#include "gpu/ui_units.h"

namespace FrameRules {

ShownWindows shownWindows(const Document& document, FocusView::Mode focusMode) {
    ShownWindows shown;
    const bool documentOpen = document.modelLoaded || !document.textures.empty();
    shown.model = document.modelLoaded && focusMode != FocusView::ImageAlone;
    // The image view is shown even with no document, unless focus is on the model alone.
    shown.image = focusMode != FocusView::ModelAlone;
    shown.textures = focusMode == FocusView::Off && MaterialRows::panelWanted(document);
    shown.settings = focusMode == FocusView::Off && documentOpen;
    return shown;
}

void serveGifExportRequest(WindowFlags& windows, WindowRequests& requests, float workWidth, float workHeight,
                           float fontSize) {
    if (!requests.showGifExportRequest || windows.gifExportOpen) return;
    const float unit = UiUnits::unitForFontSize(fontSize);
    // A request made in too small an area is dropped. One that fits stays set while the window is
    // open.
    const bool fits = workWidth >= 1200.0f * unit && workHeight >= 600.0f * unit;
    requests.showGifExportRequest = fits;
    windows.gifExportOpen = fits;
}

bool stepFocusRequest(WindowRequests& requests, std::string& target, int& attempts,
                      const std::function<bool(const std::string&)>& exists) {
    if (!requests.focusWindowRequest.empty()) {
        // A new request replaces any target still being retried and restarts the count.
        target = std::move(requests.focusWindowRequest);
        requests.focusWindowRequest.clear();
        attempts = 0;
    }
    if (target.empty()) return false;
    if (exists(target)) return true;
    // The target is given up after its eleventh failed frame.
    if (++attempts > 10) target.clear();
    return false;
}

}  // namespace FrameRules
