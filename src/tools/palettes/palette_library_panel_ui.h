// Drawing of the palette library panel: the block under "Palette" in the
// Settings window's Colors section, and its per-frame host (hover preview,
// palette-from-image result, palette editor window). Inside a UI frame only.
#pragma once

#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "tools/palettes/palette_library_panel.h"

struct AppState;

namespace PaletteLibraryPanelUi {

// The block; true when a row choice changed the active texture.
bool draw(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo, float listHeight);
// Once per frame whether or not the block shows.
void update(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo);

}  // namespace PaletteLibraryPanelUi
