// The main window's frame, drawn once per frame: the UI scale, the columns
// of our layout layer with the windows the open document needs (a column
// with nothing to show gives its width away), the focus view, the
// window-focus request, the busy and question modals and the status bar.
#pragma once

#include <functional>

#include "app/application.h"

struct LooksPanel;
struct ModelViewPanel;
struct UiPanels;

namespace MainUi {

// What the floating tool windows borrow from the frame's record while they
// draw: the 3D view's camera and renderer (the Turntable renders the model
// with them) and the Looks section's state (the look gallery shares it).
struct ToolFrame {
    ModelViewPanel& modelView;
    LooksPanel& looks;
};
using DrawTools = std::function<void(Application&, const ToolFrame&)>;

// The floating tool windows of the layer above: drawn in the frame before
// the status bar and the modals, so a modal blocks them; their busy and
// shutdown hooks join the main window's, and they shut down before the 3D
// view releases its renderer.
struct ToolHooks {
    DrawTools draw;
    std::function<bool(const Application&)> busy;
    std::function<void(Application&, ModelViewPanel&)> shutdown;
};

// The UI hooks main installs into the Application; they own the frame's
// record (UiPanels) for the program's run. `paletteBlock` draws the palette
// library in the Settings window's Colors section (the plain list when
// empty).
UiLayerHooks hooks(ToolHooks tools = {}, std::function<bool(Application&, float listHeight)> paletteBlock = {});

// Applies the UI scale preference (or the window's content scale) when it
// changed: windows and saved sizes rescale and the default layout is rebuilt
// after the first frame.
void updateUiScale(UiPanels& panels, AppState& state);
void drawMainUi(UiPanels& panels, Application& app, const DrawTools& drawTools = {});

}  // namespace MainUi
