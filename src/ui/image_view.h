// The "Image###Image" window: the active texture's result beside its
// original, with zoom, pan, compare, grid, tiles, the mask overlay, the
// colour pick and the busy bar; with nothing open, the card that offers to
// open a file. State in ImageViewState, rules in app/view/image_view_rules.h.
// Inside an ImGui frame on the user-interface thread.
#pragma once

#include <imgui.h>

#include "app/view/image_view_rules.h"
#include "app/view/image_view_state.h"
#include "persist/recent_files.h"

struct AppState;

namespace ImageViewUi {

// The window's flags: the view pans and zooms itself.
inline constexpr int windowFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

// The window on its own, once per frame.
void draw(ImageViewState& view, AppState& state, RecentFiles& recent, const ImageView::Openers& openers);
// What the window holds, between a Begin that the caller placed (windowOpen:
// what it returned) and its End; view commands are served even when closed.
void drawContents(ImageViewState& view, AppState& state, RecentFiles& recent, const ImageView::Openers& openers,
                  bool windowOpen);

// The 2 x 2 checker under transparent pixels; once, after the window opens.
void makeCheckerTexture(ImageViewState& view);
// Frees the overlay image and texture and forgets what it was built from.
void releaseOverlay(ImageViewState& view);
// At shutdown: the overlay, the checker and the Original's sampler.
void release(ImageViewState& view);

}  // namespace ImageViewUi
