/*
 * Derives the busy modal's state from the progress overlay and the prompt queue. busyCancelChosen
 * checks the flags that busyModalView gives before cancelBusyOverlay runs the cancel callable.
 */
#include "app/view/modal_rules.h"

#include <algorithm>
#include <functional>

#include "app/state/progress_overlay.h"
#include "app/state/status_prompts.h"

namespace ModalRules {

BusyModalView busyModalView(const ProgressOverlay& overlay, const PromptQueue& prompts, double now) {
    BusyModalView view;
    view.wanted = overlay.active && overlay.modal && prompts.empty();
    view.contentShown = view.wanted && now - overlay.startTime > busyContentDelaySeconds;
    view.showPercent = overlay.fraction >= 0.0f;
    // The indeterminate bar gets a negative value that changes every frame; a fraction above 1 is
    // capped at 1.
    view.barFraction = view.showPercent ? std::min(overlay.fraction, 1.0f) : static_cast<float>(-now);
    return view;
}

bool busyCancelChosen(const BusyModalView& view, bool cancelPressed, bool escapePressed) {
    // During the first busyContentDelaySeconds neither the button nor Escape cancels.
    if (!view.contentShown) return false;
    return cancelPressed || escapePressed;
}

bool cancelBusyOverlay(ProgressOverlay& overlay) {
    if (!overlay.onCancel) return false;
    // A copy: the callable may end the overlay and with it its own storage.
    const std::function<void()> cancel = overlay.onCancel;
    cancel();
    return true;
}

float questionWrapWidth(float workWidth, float unit) { return std::min(workWidth - 48.0f * unit, 460.0f * unit); }

float modalButtonWidth(float labelButtonWidth, float unit) { return std::max(labelButtonWidth, 90.0f * unit); }

}  // namespace ModalRules
