// Keeping the textures' palette references in step with the palette library.
#pragma once

#include "doc/undo_history.h"
#include "palettes/palette_library.h"

#include <cstdint>

struct Document;

// With an active texture: makes library palette `index` its palette (palette
// switched on, index and id) as one undo step, and tells whether anything
// changed. Without one: only the active palette index becomes `index`; false.
bool selectLibraryPalette(Document& document, int32_t& activePaletteIndex, PaletteLibrary& library, UndoHistory& undo,
                          int index);

// Resolves every texture's palette reference again after the library changed:
// by id when it has one, else a valid index is kept. A texture whose palette
// was found again or lost, with its palette switched on, is queued for
// processing. The active palette (`activePaletteIndex`) follows the active
// texture. True when any index changed. Records no undo step.
bool repairPaletteReferences(Document& document, int32_t& activePaletteIndex, const PaletteLibrary& library);
