// The main window's frame, drawn once per frame: the UI scale, the columns
// of our layout layer with the windows the open document needs (a column
// with nothing to show gives its width away), the focus view, the
// window-focus request, the busy and question modals and the status bar.
#pragma once

#include <functional>

#include "app/application.h"

struct UiPanels;
struct ModelViewPanel;

namespace MainUi {

// The UI hooks main installs into the Application; they own the frame's
// record (UiPanels) for the program's run. `tools` (the floating tool
// windows of the layer above) are drawn in the frame before the status bar
// and the modals, so a modal blocks them; their busy and shutdown hooks
// join the main window's. `paletteBlock` draws the palette library in the
// Settings window's Colors section (the plain list when empty).
UiLayerHooks hooks(UiLayerHooks tools = {}, std::function<bool(Application&, float listHeight)> paletteBlock = {});

// Applies the UI scale preference (or the window's content scale) when it
// changed: windows and saved sizes rescale and the default layout is rebuilt
// after the first frame.
void updateUiScale(UiPanels& panels, AppState& state);
// The frame's record while the tool windows draw (inside drawTools); null
// otherwise. The look gallery shares the Looks section's state through it.
UiPanels* panelsOfToolsFrame();
// The 3D view's record of the frame the latest hooks() draw, for the tool
// windows that render the open model with its camera; null before hooks().
ModelViewPanel* modelViewPanel();
void drawMainUi(UiPanels& panels, Application& app,
                const std::function<void(Application&)>& drawTools = {});

}  // namespace MainUi
