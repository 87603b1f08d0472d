#include "app/window_requests.h"

void serveUnbuiltWindowRequests(AppState& state) {
    if (state.batchOpen) {
        state.batchOpen = false;
        setStatus(state, "The Batch window is not available yet. The files are kept for it.", StatusKind::Warning);
    }
    if (state.showGifExportRequest) {
        state.showGifExportRequest = false;
        setStatus(state, "The GIF Export window is not available yet.", StatusKind::Warning);
    }
}
