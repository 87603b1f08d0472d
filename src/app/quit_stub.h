// Stand-in for the quit confirmation until the real one (busy tasks, unsaved
// changes) joins the tree: nothing can be unsaved yet, so closing quits.
#pragma once

#include "app/app_state.h"

void confirmQuitWhileBusy(AppState& state);
