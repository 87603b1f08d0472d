// The strip along the bottom of the main window: processing state, document
// name, the selected texture's facts and, right-aligned, the status message
// with its buttons. Drawn last each frame; keeps no state of its own.
#pragma once

struct AppState;

struct UiPanels;

namespace StatusBar {

// 28 units: the bar's height at the current font size.
float height();

void draw(UiPanels& panels, AppState& state);

}  // namespace StatusBar
