#include "tools/batch/batch_palette_combo.h"

#include <imgui.h>

#include "palettes/palette_library.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace BatchPaletteCombo {

void draw(const char* id, int& paletteIndex, const PaletteLibrary& library, const char* noneLabel) {
    Widgets::labelColumn(trLabel("Palette"), nullptr, false, nullptr);
    const bool valid = paletteIndex >= 0 && paletteIndex < int(library.palettes.size());
    const char* shown = valid ? library.palettes[size_t(paletteIndex)].name.c_str() : tr(noneLabel);
    if (!Widgets::beginComboFrame(id, shown)) return;
    if (ImGui::Selectable(tr(noneLabel), !valid)) paletteIndex = -1;
    ImGuiListClipper clipper;
    clipper.Begin(int(library.palettes.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::PushID(i);
            if (ImGui::Selectable(library.palettes[size_t(i)].name.c_str(), paletteIndex == i)) paletteIndex = i;
            ImGui::PopID();
        }
    }
    ImGui::EndCombo();
}

}  // namespace BatchPaletteCombo
