// The strip along the bottom of the main window: processing state, document
// name, the selected texture's facts and, right-aligned, the status message
// with its buttons. Drawn last each frame; keeps no state of its own.
#pragma once

#include "app/state/status_prompts.h"

struct Document;
struct ExportOptions;
struct UiPanels;

namespace StatusBar {

// 28 units: the bar's height at the current font size.
float height();

// The facts are the active texture's of `document`; Details opens the whole
// `status` message as a question on `prompts`.
void draw(UiPanels& panels, const Document& document, const ExportOptions& exportOptions, StatusLine& status,
          PromptQueue& prompts);

}  // namespace StatusBar
