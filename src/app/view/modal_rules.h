// What the busy modal and the question modal show and choose, decided from
// the progress overlay and the question queue so the rules are checked
// without a window. The drawing lives in the UI layer (ui/modals.h); the
// question's button choice and answer are in status_prompts.h.
// User-interface thread only.
#pragma once

#include "app/state/status_prompts.h"

struct ProgressOverlay;

namespace ModalRules {

// The busy modal blocks the window at once but shows its content only after
// this long, so short loads do not flicker.
constexpr double busyContentDelaySeconds = 0.25;

struct BusyModalView {
    bool wanted = false;        // the overlay is active and modal, and no question waits
    bool contentShown = false;  // wanted, and active for more than busyContentDelaySeconds
    // The progress bar: the overlay's fraction with a percentage when it is 0
    // or more; otherwise a moving bar without text, driven by -now.
    float barFraction = 0.0f;
    bool showPercent = false;
};

BusyModalView busyModalView(const ProgressOverlay& overlay, const PromptQueue& prompts, double now);

// Cancel pressed, or Escape while the content shows.
bool busyCancelChosen(const BusyModalView& view, bool cancelPressed, bool escapePressed);

// Runs a copy of the overlay's onCancel (which may replace the overlay).
// False when none is set: the modal then stays until the overlay ends.
bool cancelBusyOverlay(ProgressOverlay& overlay);

// Where the question's message wraps, in pixels: min(work width - 48 units,
// 460 units), `unit` being one eighteenth of the font size.
float questionWrapWidth(float workWidth, float unit);

// A modal button's width: its label's width, or 90 units when wider.
float modalButtonWidth(float labelButtonWidth, float unit);

}  // namespace ModalRules
