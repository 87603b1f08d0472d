// The undo commands that read and write the open document: undo groups that
// keep the document-wide settings, putting a texture back into a snapshot's
// state, Edit > Undo and Edit > Redo, the unsaved-changes flag, and the reset
// after a new document. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/state/document_settings_refs.h"
#include "app/state/texture_edit_refs.h"
#include "doc/undo_history.h"
#include "palettes/palette_library.h"

struct AppServices;
struct StatusLine;
struct Document;
struct WindowRequests;

// The document-wide settings live in the document (its baked colours) and
// beside it in AppState: the export options, the retro preview and the live
// reimport switch.
DocumentSettingsSnapshot captureDocumentSettings(const Document& document, DocumentSettingsRefs settings);
void restoreDocumentSettings(const DocumentSettingsSnapshot& snapshot, Document& document,
                             DocumentSettingsRefs settings);

// Groups do not nest: beginning one while one is open starts over. Each end
// captures the document-wide settings from the same places.
void beginUndoGroup(UndoHistory& history, const Document& document, DocumentSettingsRefs settings,
                    const std::string& label);
void endUndoGroup(UndoHistory& history, const Document& document, DocumentSettingsRefs settings);

// Puts texture `index` into the snapshot's state. Without `imageChanged` the
// texture keeps its current source (and everything that goes with it). The
// palette is found again by id (-1 when gone, id kept). The texture is queued
// when anything the pipeline reads changed. An invalid index does nothing.
void applyEditSnapshot(Document& document, const PaletteLibrary& library, int index, const EditSnapshot& snapshot,
                       bool imageChanged);

// Move one step between the lists and apply it; nothing on an empty list.
void undoLast(UndoHistory& history, Document& document, DocumentSettingsRefs settings, int32_t& activePaletteIndex,
              const PaletteLibrary& library);
void redoLast(UndoHistory& history, Document& document, DocumentSettingsRefs settings, int32_t& activePaletteIndex,
              const PaletteLibrary& library);

// Edit > Undo and Edit > Redo: the step, then the model's baked colours
// brought into line, "Undid %s." / "Redid %s." when an image came back,
// the GPU copies refreshed and the unsaved-changes flag recomputed.
void undo(TextureEditRefs refs, DocumentSettingsRefs settings, AppServices& services, const PaletteLibrary& library);
void redo(TextureEditRefs refs, DocumentSettingsRefs settings, AppServices& services, const PaletteLibrary& library);

// The Edit menu's items: "Undo %s###undo" with the translated label, or
// "Undo###undo" (translated) when there is nothing to undo; Redo alike.
std::string undoMenuLabel(const UndoHistory& history);
std::string redoMenuLabel(const UndoHistory& history);

// Dirty unless a clean signature is stored and the document's signature
// (the services' projectSignature hook) equals it.
void refreshDirtyFlag(Document& document, const AppServices& services);

// After an open or reimport: no steps, a new generation, the active texture
// and palette (`activePaletteIndex`) checked, and the view of the document's
// kind asked to focus.
void resetHistoryForNewDocument(Document& document, int32_t& activePaletteIndex, WindowRequests& requests,
                                UndoHistory& history);
