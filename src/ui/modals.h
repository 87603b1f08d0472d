// The two modals above everything else: the busy modal of a document load
// ("###QuorvelLoad") with its Cancel button, and the front question of the
// prompt queue ("###QuorvelConfirm"). Drawn once per frame, busy first,
// right before the status bar. The rules are in app/view/modal_rules.h.
#pragma once

#include "app/state/status_prompts.h"

struct ProgressOverlay;

namespace Modals {

// The load in `overlay`, unless a question of `prompts` is up; Cancel asks
// the load to stop.
void drawBusyModal(ProgressOverlay& overlay, const PromptQueue& prompts);
// The front question of `prompts`; an answer may post on `status`.
void drawConfirmModal(PromptQueue& prompts, StatusLine& status);

}  // namespace Modals
