#include "app/window_requests.h"

#include "app/app_state.h"

void serveUnbuiltWindowRequests(AppState& state) {
    if (state.requests.showGifExportRequest) {
        state.requests.showGifExportRequest = false;
        setStatus(state, "The GIF Export window is not available yet.", StatusKind::Warning);
    }
}
