/*
 * Draws the Batch Rules window with ImGui each frame. Without a loaded model it shows only a hint.
 * Otherwise it lets the default name follow the language, then draws the editor (fields bound to
 * BatchRulesPanel, a live match count, Save, Apply now and New) and the list of saved rules
 * (matches, status, Apply, Change and Delete per rule). Edits go through BatchRulesPanelLogic, and
 * applying goes through BatchRules with the application's undo history.
 */
#include "tools/batch/batch_rules_window.h"

#include <imgui.h>

#include <optional>
#include <span>
#include <string>

#include "app/application.h"
#include "palettes/preset_store.h"
#include "platform/text.h"
#include "tools/batch/batch_palette_combo.h"
#include "tools/batch/batch_rules.h"
#include "ui/widgets.h"

namespace BatchRulesWindow {
namespace {

using namespace BatchRulesPanelLogic;

// Puts the label in the label column, then a full-width input. The buffer size is passed so typing
// stops at 127 characters, and the hint is translated only when one is given.
void textRow(const char* label, const char* id, std::array<char, 128>& text, const char* hint) {
    Widgets::labelColumn(trLabel(label), nullptr, false, nullptr);
    ImGui::SetNextItemWidth(-1.0f);
    if (hint)
        ImGui::InputTextWithHint(id, tr(hint), text.data(), text.size());
    else
        ImGui::InputText(id, text.data(), text.size());
}

// InputInt steps by 1, or by 8 on the fast step. Values are not clamped here; editorRule clamps
// them when the rule is built.
void sizeRow(const char* label, const char* id, int& value, const char* help) {
    Widgets::labelColumn(trLabel(label), help, false, nullptr);
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputInt(id, &value, 1, 8);
    Widgets::helpTooltip(help);
}

void drawEditor(BatchRulesPanel& panel, Application& app) {
    AppState& state = app.state;
    const PaletteLibrary& library = app.paletteLibrary;
    PresetStore& presets = app.presetStore;
    textRow("Name", "##rulename", panel.nameText, nullptr);
    textRow("Texture has", "##ruletexture", panel.textureText, "any name");
    textRow("Material has", "##rulematerial", panel.materialText, "any name");

    Widgets::labelColumn(trLabel("Map"), nullptr, false, nullptr);
    // The closed combo shows the translated role name of the current map choice.
    if (Widgets::beginComboFrame("##rulemap", tr(BatchRules::mapRoleName(panel.mapType)))) {
        const std::span<const std::optional<MapSlot>> choices = BatchRules::mapChoices();
        for (size_t i = 0; i < choices.size(); ++i) {
            // Pushing the index as an ID keeps selectables with equal labels distinct.
            ImGui::PushID(int(i));
            // Optional comparison: an empty choice equals only an empty mapType, so "any map" is
            // highlighted exactly when no map is set.
            if (ImGui::Selectable(tr(BatchRules::mapRoleName(choices[i])), panel.mapType == choices[i]))
                panel.mapType = choices[i];
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    sizeRow("Min size", "##rulemin", panel.minSize, "Smallest side, in pixels. 0 is any.");
    sizeRow("Max size", "##rulemax", panel.maxSize, "Largest side, in pixels. 0 is any.");
    Widgets::styledCheckbox("Needs alpha", panel.requireAlpha);

    Widgets::labelColumn(trLabel("Preset"), nullptr, false, nullptr);
    // Null when no preset is chosen or when the chosen id no longer exists.
    const Preset* preset = findPresetById(presets.presets, panel.presetId);
    // A found preset shows its name, an empty id shows "None", and an id that is set but not found
    // shows "Recipe missing".
    const char* presetShown = preset                   ? preset->name.c_str()
                              : panel.presetId.empty() ? tr("None")
                                                       : tr("Recipe missing");
    if (Widgets::beginComboFrame("##rulepreset", presetShown)) {
        if (ImGui::Selectable(tr("None"), panel.presetId.empty())) choosePreset(panel, presets, std::nullopt);
        for (int i = 0; i < int(presets.presets.size()); ++i) {
            ImGui::PushID(i);
            if (ImGui::Selectable(Widgets::nameItemLabel(presets.presets[size_t(i)].name).c_str(),
                                  preset == &presets.presets[size_t(i)]))
                choosePreset(panel, presets, i);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // Starts at -1; choosePalette runs only in frames where the combo reports a choice.
    int chosenPalette = -1;
    if (BatchPaletteCombo::draw("##rulepalette", panel.paletteId, library, "No change", chosenPalette))
        choosePalette(panel, library, chosenPalette);
    Widgets::choiceRow("Export", panel.exportMode, BatchRuleExports::all(), nullptr);

    // Rebuilt every frame from the editor, so the match count, status and Apply now use the
    // unsaved edits.
    const BatchRule rule = editorRule(panel);
    const int matched = matchCount(rule, state.document);
    ImGui::TextUnformatted(
        formatText("Matches %d of %d textures", matched, int(state.document.textures.size())).c_str());
    // The label follows editIndex: "Save rule" for a new rule, "Save changes" for a loaded one.
    if (Widgets::accentButton(panel.editIndex == -1 ? "Save rule" : "Save changes"))
        saveEditorRule(panel, state.status, presets);
    ImGui::SameLine();
    // A preset or palette deleted after it was chosen: nothing to apply.
    const std::string status = BatchRules::ruleStatus(rule, library, presets);
    // Apply now is disabled with zero matches or with a status message.
    ImGui::BeginDisabled(matched == 0 || !status.empty());
    if (ImGui::Button(trLabel("Apply now")))
        BatchRules::applyBatchRule(rule, state.document, state.activePaletteIndex, app.paletteLibrary, presets,
                                   &app.undoHistory);
    ImGui::EndDisabled();
    // IsItemHovered refers to the Apply now button. The rule's status message takes precedence
    // over "Matches no textures."
    if ((matched == 0 || !status.empty()) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        Widgets::tooltipText(tr(status.empty() ? "Matches no textures." : status.c_str()));
    // New is offered only while a saved rule is being edited.
    if (panel.editIndex != -1) {
        ImGui::SameLine();
        if (ImGui::Button(trLabel("New"))) resetEditor(panel, tr("New Rule"));
    }
}

void drawSavedRules(BatchRulesPanel& panel, Application& app) {
    AppState& state = app.state;
    PresetStore& presets = app.presetStore;
    // An empty list shows only this text, so there is no Apply all.
    if (presets.rules.empty()) {
        ImGui::TextUnformatted(tr("No saved rules"));
        return;
    }
    if (ImGui::Button(trLabel("Apply all rules")))
        applyAllRules(textureEditRefs(state, app.undoHistory), documentSettingsRefs(state), app.paletteLibrary,
                      presets);
    for (int i = 0; i < int(presets.rules.size()); ++i) {
        // Taken by value, so the row works on its own copy while its buttons change presets.
        const BatchRule rule = presets.rules[size_t(i)];
        ImGui::PushID(i);
        ImGui::Separator();
        Widgets::truncatedText(rule.name.c_str(), -1.0f);
        const std::string counted =
            formatText("%d matches, %s", matchCount(rule, state.document), BatchRules::mapRoleName(rule.mapType));
        ImGui::TextUnformatted(counted.c_str());
        const std::string status = BatchRules::ruleStatus(rule, app.paletteLibrary, presets);
        if (!status.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextWrapped("%s", tr(status.c_str()));
            ImGui::PopStyleColor();
        }
        // Zero vertical frame padding makes the small buttons compact; it is popped after Delete.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 0.0f));
        ImGui::BeginDisabled(!status.empty());
        if (ImGui::SmallButton(trLabel("Apply")))
            BatchRules::applyBatchRule(rule, state.document, state.activePaletteIndex, app.paletteLibrary, presets,
                                       &app.undoHistory);
        ImGui::EndDisabled();
        // The tooltip shows only when the Apply button is disabled by a status message.
        if (!status.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            Widgets::tooltipText(tr(status.c_str()));
        ImGui::SameLine();
        if (ImGui::SmallButton(trLabel("Change"))) loadRule(panel, i, presets);
        ImGui::SameLine();
        // The result is kept so the style and ID can be popped before the list changes, which
        // keeps pushes and pops balanced.
        const bool deleted = ImGui::SmallButton(trLabel("Delete"));
        ImGui::PopStyleVar();
        ImGui::PopID();
        if (deleted) {
            deleteRule(panel, state.status, presets, i);
            // Indices after i have shifted, so drawing stops here; the remaining rows are drawn
            // next frame.
            break;
        }
    }
}

}  // namespace

void draw(BatchRulesPanel& panel, Application& app) {
    AppState& state = app.state;
    // A closed window draws nothing.
    if (!state.windows.batchRulesOpen) return;
    Widgets::setNextWindowDefaultRect(420.0f, 560.0f);
    // The part after "###" keeps the window's ImGui ID fixed while the visible title is
    // translated.
    if (ImGui::Begin(trLabel("Batch Rules###Batch Rules"), &state.windows.batchRulesOpen)) {
        if (!state.document.modelLoaded) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextWrapped("%s", tr("Rules match a model's textures. Open a model first."));
            ImGui::PopStyleColor();
        } else {
            followDefaultName(panel, tr("New Rule"));
            drawEditor(panel, app);
            ImGui::Separator();
            ImGui::TextUnformatted(tr("Saved rules"));
            drawSavedRules(panel, app);
        }
    }
    // End is called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
}

}  // namespace BatchRulesWindow
