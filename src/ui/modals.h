// The two modals above everything else: the busy modal of a document load
// ("###QuorvelLoad") with its Cancel button, and the front question of the
// prompt queue ("###QuorvelConfirm"). Drawn once per frame, busy first,
// right before the status bar. The rules are in app/view/modal_rules.h.
#pragma once

#include "app/state/status_prompts.h"

struct AppState;

namespace Modals {

void drawBusyModal(AppState& state);
// The front question of `prompts`; an answer may post on `status`.
void drawConfirmModal(PromptQueue& prompts, StatusLine& status);

}  // namespace Modals
