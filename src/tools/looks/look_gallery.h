// The look gallery: every look of the look list as a picture of the active
// texture with that look applied, grouped by category, with a search field.
// A click applies the look; resting on a picture (or on an entry of the look
// combo) for 0.15 s shows it live in the views through the live preview's
// slot 2, and moving away ends that. Its state is the LooksPanel the Looks
// section shares, and the thumbnail cache here. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "app/settings/looks_section.h"
#include "tools/looks/look_thumbnails.h"

struct AppState;
struct Application;

struct LookGalleryState {
    LookThumbnails::Cache thumbnails;
    // Window tests: where the first shown picture was drawn last frame, and
    // the look list index at the centre of each shown cell.
    std::vector<float> cellCentres;  // x, y pairs in screen pixels
    std::vector<int> cellLooks;
};

namespace LookGallery {

constexpr double hoverDwellSeconds = 0.15;

// The look list entries the search shows, in list order: every word of the
// query (split at spaces) occurs in the translated name, ignoring case.
std::vector<int> shownLooks(const std::vector<LookEntry>& list, const std::string& query);
// True before a shown entry that starts a category (None has no heading).
bool startsHeading(const std::vector<LookEntry>& list, const std::vector<int>& shown, size_t position);

// The hover hand-off at the end of the gallery's frame; `now` is the
// program clock, `wheelMoved` whether the mouse wheel turned this frame.
void handOffHover(LooksPanel& panel, AppState& state, const PaletteLibrary& library, double now, bool wheelMoved);

// Escape closes the window when no text field has the keyboard.
bool closesOnEscape(bool windowFocused, bool typing, bool escapePressed);

// Once per frame: thumbnails, the window, the next render, the hover.
void update(LookGalleryState& gallery, LooksPanel& panel, Application& app);
void shutdown(LookGalleryState& gallery);

}  // namespace LookGallery
