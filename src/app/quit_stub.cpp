/*
 * Closing quits at once: confirmQuitWhileBusy only sets quitRequested.
 */
#include "app/quit_stub.h"

void confirmQuitWhileBusy(AppState& state) { state.quitRequested = true; }
