// The look gallery: every look of the look list as a picture of the active
// texture with that look applied, grouped by category, with a search field.
// A click applies the look; resting on a picture (or on an entry of the look
// combo) for 0.15 s shows it live in the views through the live preview's
// look gallery slot, and moving away ends that. Its state is the LooksPanel the Looks
// section shares, and the thumbnail cache here. Where the cells go is a pure
// function of the scrolling region, the sizes and the shown looks, so it can
// be known outside the frame too. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "app/settings/looks_section.h"
#include "tools/looks/look_thumbnails.h"

struct AppState;
struct Application;
struct ImGuiWindow;

struct LookGalleryState {
    LookThumbnails::Cache thumbnails;
};

namespace LookGallery {

constexpr double hoverDwellSeconds = 0.15;

// The scrolling region the cells are placed in, in screen pixels.
struct CellRegion {
    float originX = 0.0f, originY = 0.0f;  // its first cursor position, scrolling included
    float width = 0.0f;                    // the width the cells may take
    float clipMinX = 0.0f, clipMinY = 0.0f, clipMaxX = 0.0f, clipMaxY = 0.0f;  // what it shows
};

// The sizes the font and style give.
struct CellMetrics {
    float cell = 0.0f;        // the picture's square
    float cellHeight = 0.0f;  // the picture with the name under it
    float spacingX = 0.0f, spacingY = 0.0f;
    float headingGap = 0.0f;  // the space above a category heading
    float fontSize = 0.0f;    // a heading's line
};

struct CellPlace {
    int look = -1;             // the look list index
    float x = 0.0f, y = 0.0f;  // the top left corner on screen
    bool visible = false;      // some of it (with its half spacing) is inside the clip
};

// The region of the gallery's scrolling child window as the frame left it.
CellRegion cellRegion(const ImGuiWindow& looks);
// From the current font and style.
CellMetrics cellMetrics();
// One place per shown look, in the same order: rows of as many cells as
// the width holds, a category heading starting a new row, each line
// advancing as the interface lays out items (to whole pixels).
std::vector<CellPlace> placeCells(const std::vector<LookEntry>& list, const std::vector<int>& shown,
                                  const CellRegion& region, const CellMetrics& metrics);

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
