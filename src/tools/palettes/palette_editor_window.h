// The palette editor's floating window: toolbar, swatch grid, picker and
// save bar over a PaletteEditor record. Inside a UI frame only.
#pragma once

#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "tools/palettes/palette_editor.h"

struct AppState;

namespace PaletteEditorWindow {

void draw(PaletteEditor& editor, AppState& state, PaletteLibrary& library, UndoHistory& undo);

// The application's records the editor borrows, with the history that
// records what the textures take from it.
PaletteEditorLinks links(AppState& state, UndoHistory& history);

}  // namespace PaletteEditorWindow
