/*
 * Draws the palette row as a label column and a combo. When closed, the combo shows the current
 * palette's name, the translated none label, or "Palette missing". When open, it lists the none
 * entry first, then each library palette through ImGuiListClipper, so only the visible rows are
 * built. chosen is written only when an entry is clicked.
 */
#include "tools/batch/batch_palette_combo.h"

#include <imgui.h>

#include "palettes/palette_library.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace BatchPaletteCombo {

bool draw(const char* id, const std::string& paletteId, const PaletteLibrary& library, const char* noneLabel,
          int& chosen) {
    Widgets::labelColumn(trLabel("Palette"), nullptr, false, nullptr);
    const int current = library.indexOfId(paletteId);
    const char* shown = current >= 0        ? library.palettes[size_t(current)].name.c_str()
                        : paletteId.empty() ? tr(noneLabel)
                                            : tr("Palette missing");
    if (!Widgets::beginComboFrame(id, shown)) return false;
    bool picked = false;
    if (ImGui::Selectable(tr(noneLabel), paletteId.empty())) {
        chosen = -1;
        picked = true;
    }
    ImGuiListClipper clipper;
    clipper.Begin(int(library.palettes.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            // Pushing the index keeps rows apart even when two palettes share a name.
            ImGui::PushID(i);
            if (ImGui::Selectable(Widgets::nameItemLabel(library.palettes[size_t(i)].name).c_str(), current == i)) {
                chosen = i;
                picked = true;
            }
            ImGui::PopID();
        }
    }
    ImGui::EndCombo();
    return picked;
}

}  // namespace BatchPaletteCombo
