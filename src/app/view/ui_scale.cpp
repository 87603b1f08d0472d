/*
 * Holds plain rules the frame applies for the UI scale and the layout. chooseScale picks the
 * scale, and decideScale compares it with the one applied to give the factor that rescaleWindow
 * multiplies window sizes by. LayoutCheck::run reads and clears the layout flags and requests each
 * frame and says whether the default layout is built now.
 */
#include "app/view/ui_scale.h"

#include "app/state/window_requests.h"

#include <algorithm>
#include <cmath>

namespace UiScale {

float chooseScale(float preference, float contentScaleX, float contentScaleY) {
    if (preference > 0.0f) return preference;
    const float content = std::max(contentScaleX, contentScaleY);
    // A non-finite content scale gives 1; a scale of 0 is clamped up to 1 below.
    if (!std::isfinite(content)) return 1.0f;
    return std::clamp(content, 1.0f, 3.0f);
}

DockLayout::Rect rescaleWindow(const DockLayout::Rect& window, float factor, const DockLayout::Rect& work) {
    DockLayout::Rect out;
    out.width = std::min(work.width, window.width * factor);
    out.height = std::min(work.height, window.height * factor);
    // The window is pulled back inside the work area. With a work area at 0 and 1920 wide, a width
    // of 800 and x = 1500, x becomes 1120.
    out.x = std::max(work.x, std::min(window.x, work.x + work.width - out.width));
    out.y = std::max(work.y, std::min(window.y, work.y + work.height - out.height));
    return out;
}

int scaleSavedSize(float size, float factor) { return static_cast<int>(size * factor); }

ScaleStep decideScale(float chosen, float applied, bool layoutPending) {
    ScaleStep step;
    step.scale = chosen;
    if (chosen == applied) return step;
    step.changed = true;
    // The first frame has nothing laid out at the old scale yet.
    step.rescaleWindows = !layoutPending && applied > 0.0f;
    // A change from 1.0 to 1.5 gives a factor of 1.5. With no scale applied yet the factor stays
    // 1.
    step.factor = applied > 0.0f ? chosen / applied : 1.0f;
    return step;
}

}  // namespace UiScale

namespace LayoutCheck {

bool run(WindowFlags& windows, WindowRequests& requests, Flags& flags, bool savedLayoutKeepable) {
    if (!flags.layoutStarted) {
        flags.layoutStarted = true;
        if (windows.layoutIsPhone) flags.rebuildPending = true;
    }
    if (requests.resetLayoutRequested) {
        requests.resetLayoutRequested = false;
        windows.histogramOpen = false;
        windows.budgetOpen = false;
        windows.gifExportOpen = false;
        windows.batchRulesOpen = false;
        flags.rebuildPending = true;
    }
    bool build = flags.rebuildPending;
    // A pending layout check without a rebuild request keeps a keepable saved layout and clears
    // the request. An unkeepable one gets the default layout.
    if (requests.layoutPending && !flags.rebuildPending) {
        build = !savedLayoutKeepable;
        if (!build) requests.layoutPending = false;
    }
    if (!build) return false;
    requests.layoutPending = false;
    flags.rebuildPending = false;
    windows.layoutIsPhone = false;
    return true;
}

}  // namespace LayoutCheck
