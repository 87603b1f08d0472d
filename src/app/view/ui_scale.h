// The UI scale and the frame's layout check: which scale applies, what a
// change of it does to the windows, and when the default column layout
// replaces the saved one. Plain rules; the frame applies them.
#pragma once

#include "app/view/dock_layout.h"

struct WindowFlags;
struct WindowRequests;

namespace UiScale {

// A preference above 0 is the scale; otherwise the larger of the window's
// content scales, clamped to 1..3 (a content scale of 0, unknown, gives 1).
float chooseScale(float preference, float contentScaleX, float contentScaleY);

// A top-level window's size times `factor`, each axis at most the work
// area's, then its position clamped into the work area.
DockLayout::Rect rescaleWindow(const DockLayout::Rect& window, float factor, const DockLayout::Rect& work);

// A saved window size of a window that does not exist yet, truncated to
// whole pixels.
int scaleSavedSize(float size, float factor);

// What the frame does about the scale this frame.
struct ScaleStep {
    bool changed = false;     // the scale differs from the one applied
    float scale = 1.0f;       // the scale to apply
    float factor = 1.0f;      // new / applied, for resizing windows
    bool rescaleWindows = false;  // not on the very first frame (layout unchecked)
};
ScaleStep decideScale(float chosen, float applied, bool layoutPending);

}  // namespace UiScale

namespace LayoutCheck {

// The frame-record flags the check reads and clears.
struct Flags {
    bool layoutStarted = false;
    bool rebuildPending = false;
};

// One layout check, run inside the dock host every frame: the first frame
// turns a stacked-layout mark into a rebuild; Reset Layout closes the
// Histogram, Budget Estimate, GIF Export and Batch Rules windows and asks for
// a rebuild; while the layout is unchecked a keepable saved layout stays.
// True when the default layout is to be built now; the pending flags and the
// stacked mark are then cleared.
bool run(WindowFlags& windows, WindowRequests& requests, Flags& flags, bool savedLayoutKeepable);

}  // namespace LayoutCheck
