// The progress overlay shown over the window while a document loads or a
// long command runs: its text, how far it is, whether it blocks the window,
// and what Cancel does. A plain record owned by AppState; the load flow
// fills it and the busy modal draws it. User-interface thread only.
#pragma once

#include <functional>
#include <string>

// The load progress overlay.
struct ProgressOverlay {
    bool active = false;
    bool modal = true;  // blocks the window and Escape
    std::string text;
    float fraction = -1.0f;  // -1: indeterminate
    double startTime = 0.0;  // shown from 0.25 s after this
    std::function<void()> onCancel;
};
