#include "app/export/name_template_editor.h"

#include <cstring>

#include "app/state/app_state.h"
#include "app/export/texture_naming.h"
#include "app/document/undo_commands.h"
#include "io/export_names.h"

namespace NameTemplateEditor {
namespace {

std::string typed(const Editor& editor) { return std::string(editor.text.data()); }

}  // namespace

void beginDraw(Editor& editor, const ExportOptions& exportOptions, int frame) {
    editor.stampFrame = frame;
    if (editor.dirty) return;
    std::string text = exportOptions.nameTemplate;
    if (text.size() > editor.text.size() - 1) text.resize(editor.text.size() - 1);
    editor.text.fill('\0');
    std::memcpy(editor.text.data(), text.data(), text.size());
}

void commit(Editor& editor, AppState& state, UndoHistory* history) {
    editor.dirty = false;
    const std::string cleaned = ExportNames::cleanNameTemplate(typed(editor));
    if (cleaned == state.exportOptions.nameTemplate) return;
    if (history) beginUndoGroup(*history, state.document, state.exportOptions, state.retroPreview, state.liveReimport,
                                "File Names");
    state.exportOptions.nameTemplate = cleaned;
    state.document.dirty = true;
    if (history) endUndoGroup(*history, state.document, state.exportOptions, state.retroPreview, state.liveReimport);
}

void commitIfNotDrawn(Editor& editor, AppState& state, UndoHistory* history, int frame) {
    if (editor.dirty && editor.stampFrame != frame) commit(editor, state, history);
}

std::string previewName(const Editor& editor, const Document& document, const ExportOptions& exportOptions,
                        const TextureEntry& texture) {
    if (editor.text[0] == '\0') return {};
    ExportOptions typedOptions = exportOptions;
    typedOptions.nameTemplate = ExportNames::cleanNameTemplate(typed(editor));
    return TextureNaming::expandTextureNameTemplate(document, typedOptions, texture);
}

}  // namespace NameTemplateEditor
