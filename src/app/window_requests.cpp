/*
 * Answers an open request for the Batch window with a warning on the status line and clears the
 * request.
 */
#include "app/window_requests.h"

#include "app/app_state.h"

void serveUnbuiltWindowRequests(AppState& state) {
    if (state.windows.batchOpen) {
        state.windows.batchOpen = false;
        setStatus(state, "The Batch window is not available yet. The files are kept for it.", StatusKind::Warning);
    }
}
