// The one-line editor of the document's export file-name template (File >
// File Names, and the Batch window's own row): the typed text stays with the
// editor until the field is left, or is no longer drawn, and then goes into
// the document cleaned, as one undo step "File Names". While nothing is
// pending the field mirrors the document, so undo, a project or the other
// editor's change show at once. User-interface thread only; the field itself
// is drawn by the UI layer (ui/name_template_field.h).
#pragma once

#include <array>
#include <string>

#include "app/state/document_settings_refs.h"
#include "doc/undo_history.h"

struct Document;
struct ExportOptions;
struct TextureEntry;

namespace NameTemplateEditor {

struct Editor {
    std::array<char, 128> text{};  // NUL-terminated, at most 127 bytes
    bool dirty = false;            // typed and not yet committed
    int stampFrame = -1;           // the UI frame it was last drawn in
};

// Before drawing: with nothing pending, the text takes the document's
// template (cut to 127 bytes); the frame is noted.
void beginDraw(Editor& editor, const ExportOptions& exportOptions, int frame);

// The cleaned text into exportOptions' template as one step (no step
// without a history; the retro preview and auto-reload flag are the rest of
// what a step keeps); nothing when it equals the template. The document is
// marked dirty; the editor is not dirty afterwards.
void commit(Editor& editor, Document& document, DocumentSettingsRefs settings, UndoHistory* history);

// The owner's duty once a frame: an edit left pending by an editor that was
// not drawn in `frame` is committed.
void commitIfNotDrawn(Editor& editor, Document& document, DocumentSettingsRefs settings, UndoHistory* history,
                      int frame);

// The file name `texture` would be exported under with the typed text as
// the template, beside the rest of `exportOptions`; empty for an empty text.
std::string previewName(const Editor& editor, const Document& document, const ExportOptions& exportOptions,
                        const TextureEntry& texture);

}  // namespace NameTemplateEditor
