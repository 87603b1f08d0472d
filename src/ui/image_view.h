// The "Image###Image" window: the active texture's result beside its
// original, with zoom, pan, compare, grid, tiles, the mask overlay, the
// colour pick and the busy bar; with nothing open, the card that offers to
// open a file. State in ImageViewState, rules in app/image_view_rules.h.
// Inside an ImGui frame on the user-interface thread.
#pragma once

#include "app/image_view_rules.h"
#include "app/image_view_state.h"
#include "persist/recent_files.h"

struct AppState;

namespace ImageViewUi {

// The window, once per frame.
void draw(ImageViewState& view, AppState& state, RecentFiles& recent, const ImageView::Openers& openers);

// The 2 x 2 checker under transparent pixels; once, after the window opens.
void makeCheckerTexture(ImageViewState& view);
// Frees the overlay image and texture and forgets what it was built from.
void releaseOverlay(ImageViewState& view);
// At shutdown: the overlay and the checker.
void release(ImageViewState& view);

}  // namespace ImageViewUi
