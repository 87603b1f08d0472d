// The "Textures###Textures" window: the open model's materials with their
// textures, the export switch, "Apply to material", replacing an image and
// locating a missing file. Keeps no state of its own yet.
#pragma once

#include <cstdint>

#include "app/state/texture_edit_refs.h"
#include "doc/undo_history.h"

struct AppServices;
struct Document;
struct StatusLine;
struct WindowRequests;

struct TexturesPanelState {};

namespace TexturesPanel {

// The window's contents (the frame begins and ends the window).
void drawContents(TexturesPanelState& panel, TextureEditRefs refs, AppServices& services, WindowRequests& requests);

// One texture row; true when it was clicked.
bool drawRow(Document& document, AppServices& services, int index, bool selected, bool isGltf);

}  // namespace TexturesPanel
