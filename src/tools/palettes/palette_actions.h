// The palette library's commands: add (paste hex, duplicate, palette from
// image), edit, rename, delete with undo and export; and the one place that
// writes the user palettes file and reports it. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/state/texture_edit_refs.h"
#include "doc/undo_history.h"
#include "palettes/palette_files.h"
#include "palettes/palette_library.h"
#include "tools/palettes/palette_editor.h"

struct AppServices;
struct Document;
struct PaletteLibraryPanel;
enum class PaletteDialogKind : int;
struct StatusLine;

namespace PaletteActions {

// Writes user_palettes.json and reports `message` (success) or that the
// change holds for this session only (warning). True when written.
bool saveUserPalettes(StatusLine& status, PaletteLibrary& library, const std::string& message);

// Adds the palette, makes it the active texture's (with undo), saves and
// reports `message`. The new index, or -1 when the library refused it.
int addAndSelect(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library, Palette&& palette,
                 const std::string& message);
// "%s copy" of palette `index`, added and selected.
int duplicatePalette(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library, int index);
// A user palette in the editor as itself, a built-in one as a new copy.
void editPalette(PaletteLibraryPanel& panel, PaletteEditorLinks links, PaletteLibrary& library, int index);
// Removes a user palette and offers Undo, which puts it back with its own id
// so the textures that used it find it again. False for a built-in palette
// or a bad index.
bool deleteUserPalette(Document& document, int32_t& activePaletteIndex, StatusLine& status, PaletteLibrary& library,
                       int index);
// Puts a deleted palette back: its own id unless another palette took it,
// its name made unique, at its sorted place. Its new index.
int restorePalette(PaletteLibrary& library, Palette palette);

// The Export submenu lists PaletteSaveForms in their order. "" for a number
// outside the table.
const char* paletteExportExtension(PaletteSaveForm form);
// Translated label; "" for a number outside the table.
const char* paletteExportTypeLabel(PaletteSaveForm form);
// The palette has colours and no more than the form holds.
bool exportTypeEnabled(const Palette& palette, PaletteSaveForm form);
// The file name the save dialog suggests.
std::string suggestedExportName(const Palette& palette, PaletteSaveForm form);
// Asks for a path (the services' save dialog) and writes the palette;
// reports the name of the file written, with its path to show.
void exportPalette(AppServices& services, StatusLine& status, const PaletteLibrary& library, int index,
                   PaletteSaveForm form);

// The shared dialog's rules. The reason it cannot confirm (English), or
// nullptr when it can.
const char* dialogBlockReason(const PaletteLibraryPanel& panel);
// Confirms the dialog: paste hex adds, palette from image starts, rename
// renames; the dialog's kind returns to None.
void confirmDialog(PaletteLibraryPanel& panel, PaletteEditorLinks links, PaletteLibrary& library);
// Opens the dialog of `kind` with `name` in its name field.
void requestDialog(PaletteLibraryPanel& panel, PaletteDialogKind kind, const std::string& name);
// Opens the rename dialog for a user palette.
void requestRename(PaletteLibraryPanel& panel, const PaletteLibrary& library, int index);

// Carries out the requests the menus raised while the list was drawn:
// duplicate, delete, edit, export.
void serveRequests(PaletteLibraryPanel& panel, PaletteEditorLinks links, AppServices& services,
                   PaletteLibrary& library);

}  // namespace PaletteActions
