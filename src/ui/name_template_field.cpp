/*
 * Draws the template field once a frame: beginDraw readies the editor, typing marks it dirty, and
 * commit runs once when the field loses focus with changes. Under the field, for a given texture,
 * the preview name appears when it is not empty.
 */
#include "ui/name_template_field.h"

#include <imgui.h>

#include "doc/document.h"
#include "io/export_options.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace NameTemplateEditor {

void draw(Editor& editor, Document& document, DocumentSettingsRefs settings, UndoHistory* history,
          TextureEntry* texture) {
    beginDraw(editor, settings.exportOptions, ImGui::GetFrameCount());
    if (ImGui::InputTextWithHint("##nametemplate", tr("{model}_{map}"), editor.text.data(), editor.text.size()))
        editor.dirty = true;
    const bool editing = ImGui::IsItemActive();
    if (ImGui::IsItemDeactivated() && editor.dirty)
        commit(editor, document, settings, history);
    if (!editing && ImGui::IsItemHovered())
        Widgets::tooltipText(tr("{model} {material} {map} {name}. Empty uses the usual names."));
    // Without a texture there is no name to preview.
    if (!texture) return;
    const std::string name = previewName(editor, document, settings.exportOptions, *texture);
    if (!name.empty()) ImGui::TextUnformatted(name.c_str());
}

}  // namespace NameTemplateEditor
