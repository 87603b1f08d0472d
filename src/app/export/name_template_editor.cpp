/*
 * Keeps a typed file-name template in the editor's fixed buffer until it is committed into the
 * export options. beginDraw refreshes the buffer from the options only while no edit is pending.
 * commit cleans the text and stores it as one undo group, and commitIfNotDrawn catches edits whose
 * field stopped being drawn. previewName expands the typed text without storing it.
 */
#include "app/export/name_template_editor.h"

#include <cstring>

#include "app/export/texture_naming.h"
#include "app/document/undo_commands.h"
#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "io/export_names.h"
#include "io/export_options.h"

namespace NameTemplateEditor {
namespace {

// Reads only up to the first NUL, so the buffer's trailing zeros never enter the string.
std::string typed(const Editor& editor) { return std::string(editor.text.data()); }

}  // namespace

void beginDraw(Editor& editor, const ExportOptions& exportOptions, int frame) {
    editor.stampFrame = frame;
    if (editor.dirty) return;
    std::string text = exportOptions.nameTemplate;
    // Leaves room for the terminator: the 128-byte buffer holds at most 127 bytes. The fill below
    // then clears stale bytes past the new end.
    if (text.size() > editor.text.size() - 1) text.resize(editor.text.size() - 1);
    editor.text.fill('\0');
    std::memcpy(editor.text.data(), text.data(), text.size());
}

void commit(Editor& editor, Document& document, DocumentSettingsRefs settings, UndoHistory* history) {
    editor.dirty = false;
    const std::string cleaned = ExportNames::cleanNameTemplate(typed(editor));
    // The comparison happens after cleaning, so text that cleans to the current template makes no
    // undo step and does not mark the document dirty.
    if (cleaned == settings.exportOptions.nameTemplate) return;
    if (history) beginUndoGroup(*history, document, settings, "File Names");
    settings.exportOptions.nameTemplate = cleaned;
    document.dirty = true;
    if (history) endUndoGroup(*history, document, settings);
}

void commitIfNotDrawn(Editor& editor, Document& document, DocumentSettingsRefs settings, UndoHistory* history,
                      int frame) {
    if (editor.dirty && editor.stampFrame != frame)
        commit(editor, document, settings, history);
}

std::string previewName(const Editor& editor, const Document& document, const ExportOptions& exportOptions,
                        const TextureEntry& texture) {
    if (editor.text[0] == '\0') return {};
    ExportOptions typedOptions = exportOptions;
    typedOptions.nameTemplate = ExportNames::cleanNameTemplate(typed(editor));
    return TextureNaming::expandTextureNameTemplate(document, typedOptions, texture);
}

}  // namespace NameTemplateEditor
