// What quitting asks about palettes: first an unsaved edit in the palette
// editor, then library changes that the user palettes file lacks because a
// save to it failed. Until a change is on disk every quit asks about it.
// User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "tools/palettes/palette_editor.h"

struct PaletteLibraryPanel;
struct StatusLine;

namespace PaletteQuitGuard {

// The quit guard: true when nothing needs asking. Otherwise it queues the
// question and returns false (the quit stops); a Save that reaches the
// file, or "Don't save", resumes the quit through `resume`.
bool check(PaletteLibraryPanel& panel, PaletteEditorLinks links, PaletteLibrary& library, std::function<void()> resume);

// How many names a message lists before "and N more": a list past its
// limits can leave thousands unwritten, and each name may take 256 bytes.
constexpr size_t namesShown = 3;

// The names of the unwritten palettes as listedNames gives them; empty when
// only removals are unwritten.
std::string unwrittenNames(const PaletteLibrary& library);

// The first `shown` names joined by ", ", then "and N more" for the rest.
std::string listedNames(const std::vector<std::string>& names, size_t shown);

// Tries the user palettes file again. True when it now holds every change;
// otherwise says that the program stays open.
bool retrySave(StatusLine& status, PaletteLibrary& library);

}  // namespace PaletteQuitGuard
