// The interactive import of a palette file into the library: read it, add it
// (or find it already there), ask the user when a user palette has its name,
// save the user palettes, make it the active texture's palette and say on the
// status line what happened.
#pragma once

#include <cstdint>
#include <string>

#include "doc/undo_history.h"
#include "app/state/status_prompts.h"
#include "app/state/texture_edit_refs.h"
#include "palettes/palette_library.h"

struct Document;

// True when the import finished and the status line tells its outcome; false
// on a read failure, when the user palettes list is full (nothing is added)
// and when the "Name in use" question was queued (in `prompts`).
bool importPaletteFile(TextureEditRefs refs, PromptQueue& prompts, PaletteLibrary& library, const std::string& path);

// Finishes an import whose result is known: saves the user palettes unless
// the palette was there already, selects it and sets the status line. A new
// palette that the full list cannot take is taken out again (false). The
// textures' references are repaired and `activePaletteIndex` follows.
bool addPaletteToLibrary(TextureEditRefs refs, PaletteLibrary& library, const std::string& path,
                         const PaletteImportResult& result);

// "Imported %s. Colors: %d." with the skipped, approximate, image and
// left-out notes.
std::string importSummaryText(const std::string& name, int colors, const PaletteImportInfo& info);

// Why a palette file gave no palette: too large, or "Could not read palette: NAME".
std::string paletteReadFailedText(const std::string& path, const PaletteImportInfo& info);
