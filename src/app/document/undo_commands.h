// The undo commands that read and write the open document: undo groups that
// keep the document-wide settings, putting a texture back into a snapshot's
// state, Edit > Undo and Edit > Redo, the unsaved-changes flag, and the reset
// after a new document. User-interface thread only.
#pragma once

#include <string>

#include "doc/undo_history.h"
#include "palettes/palette_library.h"

struct AppState;
struct Document;

DocumentSettingsSnapshot captureDocumentSettings(const AppState& state);
void restoreDocumentSettings(const DocumentSettingsSnapshot& snapshot, AppState& state);

// Groups do not nest: beginning one while one is open starts over.
void beginUndoGroup(UndoHistory& history, const AppState& state, const std::string& label);
void endUndoGroup(UndoHistory& history, const AppState& state);

// Puts texture `index` into the snapshot's state. Without `imageChanged` the
// texture keeps its current source (and everything that goes with it). The
// palette is found again by id (-1 when gone, id kept). The texture is queued
// when anything the pipeline reads changed. An invalid index does nothing.
void applyEditSnapshot(Document& document, const PaletteLibrary& library, int index, const EditSnapshot& snapshot,
                       bool imageChanged);

// Move one step between the lists and apply it; nothing on an empty list.
void undoLast(UndoHistory& history, AppState& state, const PaletteLibrary& library);
void redoLast(UndoHistory& history, AppState& state, const PaletteLibrary& library);

// Edit > Undo and Edit > Redo: the step, then the model's baked colours
// brought into line, "Undid %s." / "Redid %s." when an image came back,
// the GPU copies refreshed and the unsaved-changes flag recomputed.
void undo(AppState& state, UndoHistory& history, const PaletteLibrary& library);
void redo(AppState& state, UndoHistory& history, const PaletteLibrary& library);

// The Edit menu's items: "Undo %s###undo" with the translated label, or
// "Undo###undo" (translated) when there is nothing to undo; Redo alike.
std::string undoMenuLabel(const UndoHistory& history);
std::string redoMenuLabel(const UndoHistory& history);

// Dirty unless a clean signature is stored and the document's signature
// (the projectSignature hook) equals it.
void refreshDirtyFlag(AppState& state);

// After an open or reimport: no steps, a new generation, the active texture
// and palette checked, and the view of the document's kind asked to focus.
void resetHistoryForNewDocument(AppState& state, UndoHistory& history);
