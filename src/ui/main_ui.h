// The least the window shows: the status bar at the bottom and the front
// question as a modal. The panels join here as they are built.
#pragma once

#include "app/application.h"

namespace MainUi {

// The UI hooks main installs into the Application.
UiLayerHooks hooks();

// Until the image view arrives: the active texture's source and result side
// by side over the whole window.
void drawDocumentPlaceholder(Application& app);
void drawStatusBar(Application& app);
void drawQuestionModal(Application& app);

}  // namespace MainUi
