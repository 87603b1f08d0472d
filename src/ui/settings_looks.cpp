// The Looks section at the top of the Settings window: the look choice,
// Random and Reset. Each button or choice runs its own undoable operation.
#include <imgui.h>

#include "app/app_state.h"
#include "app/settings/looks_section.h"
#include "app/settings/settings_operations.h"
#include "platform/text.h"
#include "ui/settings_window.h"
#include "ui/widgets.h"

namespace SettingsPanelUi {

bool drawLooksSection(LooksState& looks, AppState& state, const PaletteLibrary& library, PresetStore& presets,
                      UndoHistory& history) {
    using namespace LooksSection;
    const std::vector<LookChoice> choices = lookChoices(presets);
    if (shownChoice(looks, state.document) < 0 || size_t(looks.choice) >= choices.size()) looks.choice = 0;
    bool changed = false;
    Widgets::labelColumn(trLabel("Look"), "Applies a ready-made set of settings. Undo takes it back.", false, nullptr);
    const LookChoice& current = choices[size_t(looks.choice)];
    const char* preview = current.layer == LookLayer::SavedPreset ? current.name.c_str() : tr(current.name.c_str());
    if (Widgets::beginComboFrame("##look", preview)) {
        for (size_t i = 0; i < choices.size(); ++i) {
            if (i > 0 && choices[i].layer != choices[i - 1].layer) ImGui::Separator();
            const LookChoice& choice = choices[i];
            const char* name = choice.layer == LookLayer::SavedPreset ? choice.name.c_str() : tr(choice.name.c_str());
            ImGui::PushID(int(i));
            if (ImGui::Selectable(name, int(i) == looks.choice))
                changed = applyLookChoice(looks, state, library, presets, history, int(i)) || changed;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (ImGui::Button(trLabel("Random"))) {
        looks.randomSeed = newRandomSeed();
        changed = applyRandomLook(looks, state, library, history) || changed;
    }
    const ImVec2 low = ImGui::GetItemRectMin(), high = ImGui::GetItemRectMax();
    looks.randomButtonX = (low.x + high.x) * 0.5f;
    looks.randomButtonY = (low.y + high.y) * 0.5f;
    Widgets::helpTooltip(tr("A new look from the era settings. Its seed is in Advanced."));
    ImGui::SameLine();
    if (ImGui::Button(trLabel("Reset"))) {
        looks.choice = 0;
        changed = resetTextureSettings(state, library, history, state.document.activeTexture) || changed;
    }
    Widgets::helpTooltip(tr("Back to the default settings. Undo brings them back."));
    return changed;
}

}  // namespace SettingsPanelUi
