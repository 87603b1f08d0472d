// What the window shows: the image view, the busy and question modals and
// the status bar at the bottom. The panels join here as they are built.
#pragma once

#include "app/application.h"

namespace MainUi {

// The UI hooks main installs into the Application.
UiLayerHooks hooks();

void drawStatusBar(Application& app);

}  // namespace MainUi
