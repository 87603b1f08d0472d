// Requests for windows that are not part of the program yet (Batch, GIF
// Export): they end in a status line that says so, and what was handed to
// them (batchInputsRequest) stays in AppState for when they arrive.
#pragma once

#include "app/app_state.h"

// Serves batchOpen and showGifExportRequest once each and clears them.
void serveUnbuiltWindowRequests(AppState& state);
