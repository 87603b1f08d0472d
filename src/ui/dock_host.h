// Our column layer in place of docking: each frame it places the windows of
// the column layout (app/view/dock_layout.h) at their columns, draws a tab strip
// where two or more shown windows share a column, lets the dividers between
// columns be dragged, and keeps the layout in the window settings file
// through the UI library's settings handler ("[QuorvelDock][Main]").
// User-interface thread only, inside a UI frame.
#pragma once

#include <string>
#include <vector>

#include "app/view/dock_layout.h"

struct DockHost {
    DockLayout::Layout layout;
    bool readFromFile = false;  // the layout file held a well-formed layout
    // The layout is the default one, not reshaped by the user: it is built
    // again when the dock space's width or the font size changes. Saved in
    // the layout file as "Default=1".
    bool followsDockSpace = false;
    float builtWidth = -1.0f;  // the width and font size it was built for
    float builtFontSize = -1.0f;
    DockLayout::Rect area;      // this frame's dock space
    std::vector<DockLayout::Rect> rects;  // per node, this frame
    std::vector<std::string> shown;       // docked windows drawn this frame
    std::vector<std::string> drawn;       // the ones begun so far this frame
    int dragging = -1;                    // split node whose divider is held
    float dragStartX = 0.0f;
    float dragStartShare = 0.5f;
    std::string focusNext;  // a docked window to focus when it is next begun
};

namespace DockHostUi {

// Registers the settings handler; call once after the UI context exists and
// before the layout file is loaded. The host must outlive the context.
void registerSettingsHandler(DockHost& host);

// The layout read from the file, when it may be kept (split root).
bool savedLayoutKeepable(const DockHost& host);

// Replaces the layout by the default one for the dock space's size.
void buildDefault(DockHost& host, float width, float height, float fontSize);

// A default layout the user has not reshaped follows a new dock-space width
// or font size (the shown tabs kept); anything else stays as it is.
void followDockSpace(DockHost& host, float width, float height, float fontSize);

// Inside the dock host window: takes this frame's dock space and the docked
// windows that will be drawn, draws the tab strips and handles the dividers
// (not while `inputBlocked`).
void beginFrame(DockHost& host, const DockLayout::Rect& area, std::vector<std::string> shown, bool inputBlocked);

// Begins the docked window `name` at its column (below its tab strip), or
// returns false without beginning anything when it is not the visible tab
// (or not in the layout). When it returns true, end with endWindow().
bool beginWindow(DockHost& host, const char* name, int extraFlags = 0);
void endWindow();

// Draws `name` alone over `area` (the focus view), not docked.
bool beginAlone(const char* name, const DockLayout::Rect& area);

// Keeps the docked windows behind every floating window.
void endFrame(DockHost& host);

// Makes `name` the visible tab of its column and focuses it when it is next
// begun; false when it is not docked.
bool selectWindow(DockHost& host, const char* name);

// True when `name` is docked and drawn this frame (perhaps as a hidden tab).
bool isShown(const DockHost& host, const char* name);

}  // namespace DockHostUi
