#include "ui/name_template_field.h"

#include <imgui.h>

#include "app/state/app_state.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace NameTemplateEditor {

void draw(Editor& editor, AppState& state, UndoHistory* history, TextureEntry* texture) {
    beginDraw(editor, state.exportOptions, ImGui::GetFrameCount());
    if (ImGui::InputTextWithHint("##nametemplate", tr("{model}_{map}"), editor.text.data(), editor.text.size()))
        editor.dirty = true;
    const bool editing = ImGui::IsItemActive();
    if (ImGui::IsItemDeactivated() && editor.dirty)
        commit(editor, state.document, documentSettingsRefs(state), history);
    if (!editing && ImGui::IsItemHovered())
        Widgets::tooltipText(tr("{model} {material} {map} {name}. Empty uses the usual names."));
    if (!texture) return;
    const std::string name = previewName(editor, state.document, state.exportOptions, *texture);
    if (!name.empty()) ImGui::TextUnformatted(name.c_str());
}

}  // namespace NameTemplateEditor
