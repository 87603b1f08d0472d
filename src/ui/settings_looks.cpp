// The Looks section at the top of the Settings window: the look combo with
// the preset menu, the gallery button, Random and Reset, the export options
// a Target or Mood look suggests, and the Save and Rename preset modals.
// Each button or choice runs its own undoable operation.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

#include "app/state/app_state.h"
#include "app/settings/looks_section.h"
#include "app/settings/preset_menu.h"
#include "app/document/settings_operations.h"
#include "platform/text.h"
#include "ui/settings_window.h"
#include "ui/widgets.h"

namespace {

int randomBetween(int low, int high) {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(low, high)(engine);
}

void setHovered(LooksPanel& looks, int index, const Preset& look) {
    looks.hoveredLook = index;
    looks.hoveredPreset = look;
}

// One row of "My presets"; true when hovered. `deleted` is set when the
// row removed its preset (the store changed under the loop): the preset is
// not read after its Delete.
bool drawPresetRow(LooksPanel& looks, int index, AppState& state, const PaletteLibrary& library,
                   PresetStore& presets, UndoHistory& history, bool& deleted) {
    // Holds a reference into the live store. A Delete from the context menu invalidates it, so
    // nothing below the Delete item reads `preset`.
    const Preset& preset = presets.presets[size_t(index)];
    // Gives each row its own ID scope. Presets with the same name stay distinct, and the
    // "##preset" context popup is separate for every row.
    ImGui::PushID(index);
    // Clicking applies the preset under its own name, then calls releaseLookPreviewAfterApply on
    // the live preview view. The apply comes first and the release after.
    if (ImGui::Selectable(Widgets::nameItemLabel(preset.name).c_str(), false)) {
        LooksSection::applyNamedLook(looks, textureEditRefs(state, history), library, preset.name, preset);
        LooksSection::releaseLookPreviewAfterApply(state.livePreviewView);
    }
    // Read straight after the Selectable, before the tooltip and popup items, so it reports the
    // hover of the row itself.
    const bool hovered = ImGui::IsItemHovered();
    if (!preset.paletteName.empty()) Widgets::helpTooltip(preset.paletteName.c_str());
    // Opens when the Selectable just drawn is right-clicked.
    if (ImGui::BeginPopupContextItem("##preset")) {
        // Stores the index and fills the shared name buffer, but only raises openRenameModal.
        // Popup IDs come from the ID stack, so the modal is opened later in drawPresetModals,
        // where BeginPopupModal runs at the same ID level.
        if (ImGui::MenuItem(trLabel("Rename..."))) {
            looks.renameIndex = index;
            PresetMenu::setNameBuffer(looks, preset.name);
            looks.openRenameModal = true;
        }
        // Enabled only while the document has an active texture to copy settings from.
        if (ImGui::MenuItem(trLabel("Update from current"), nullptr, false,
                            activeTextureEntry(state.document) != nullptr))
            PresetMenu::updatePresetFromCurrent(state.document, state.status, library, presets, index);
        if (ImGui::MenuItem(trLabel("Export...")))
            PresetMenu::exportPreset(state.services.fileDialogs, state.status, presets, index);
        // deletePreset returns whether the store changed; the caller's loop stops on true.
        if (ImGui::MenuItem(trLabel("Delete"))) deleted = PresetMenu::deletePreset(state.status, presets, index);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return hovered;
}

// The look combo. Built-in looks and "My presets" go in a scrolling child, with the preset actions
// fixed below it.
void drawLookCombo(LooksPanel& looks, AppState& state, const PaletteLibrary& library, PresetStore& presets,
                   UndoHistory& history) {
    // Computed before the combo opens: the closed combo shows this name, and the "None" row is
    // selected by comparing against it.
    const std::string current = LooksSection::currentLookName(looks, state.document, library, presets);
    // The popup is capped at three quarters of the work area's height, e.g. 750 px on a 1000 px
    // work area.
    const float popupHeight = ImGui::GetMainViewport()->WorkSize.y * 0.75f;
    const float comboWidth = ImGui::CalcItemWidth();
    // Applies to the next window, which is the combo's popup.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, popupHeight));
    // When the combo is closed, nothing else is drawn, and EndCombo is only reached after a
    // successful begin.
    if (!Widgets::beginComboFrame("##look", trPlain(current.c_str()).c_str())) return;
    // Only the looks scroll: the preset actions below them stay in view
    // however many presets there are. The list takes the size its rows had
    // last frame, within what the popup leaves it.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Height of the actions under the list: the one-pixel separator, one item spacing and three
    // selectable lines (Save, Import, Export all).
    const float actionsHeight = 1.0f + style.ItemSpacing.y + 3.0f * ImGui::GetTextLineHeightWithSpacing();
    const float room = std::max(ImGui::GetTextLineHeightWithSpacing(),
                                popupHeight - 2.0f * style.WindowPadding.y - style.ItemSpacing.y - actionsHeight);
    // The popup window's state storage keeps the list's measured size from one frame to the next,
    // under these two IDs.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID widthKey = ImGui::GetID("##lookswidth"), heightKey = ImGui::GetID("##looksheight");
    // Both read as 0 on the first frame the popup is open, before anything has been measured.
    const ImVec2 measured(storage->GetFloat(widthKey, 0.0f), storage->GetFloat(heightKey, 0.0f));
    // The list scrolls when last frame's content was taller than the room, and then the scrollbar
    // is added to the width.
    const bool scrolls = measured.y > room;
    // As wide as its longest name, and at least as the combo.
    const float width = std::max(measured.x + (scrolls ? style.ScrollbarSize : 0.0f),
                                 comboWidth - 2.0f * style.WindowPadding.x);
    // Height is the measured content clamped to room, or all of room while unmeasured. Width is
    // kept at least 1 because ImGui reads a size of 0 as "use the remaining space".
    ImGui::BeginChild("##looklist", ImVec2(std::max(1.0f, width), measured.y > 0.0f ? std::min(measured.y, room) : room));
    const TextureEntry* texture = activeTextureEntry(state.document);
    // The presets follow from the store itself, without a copy each frame.
    const std::vector<LookEntry> list = LooksSection::buildBuiltInLookList(texture, library);
    LookCategory previous = LookCategory::None;
    for (size_t i = 0; i < list.size(); ++i) {
        const LookEntry& entry = list[i];
        // A heading is drawn whenever the category differs from the previous entry. Entries are
        // expected grouped; a category that returns later gets a second heading.
        if (entry.category != previous)
            SettingsPanelUi::drawLookCategoryHeading(LooksSection::categoryHeading(entry.category));
        previous = entry.category;
        ImGui::PushID(int(i));
        // Only an entry of category None is ever shown selected, and only while the current look
        // is named "None".
        const bool selected = entry.category == LookCategory::None && current == "None";
        if (ImGui::Selectable(tr(entry.name.c_str()), selected))
            LooksSection::applyLookListEntry(looks, textureEditRefs(state, history), documentSettingsRefs(state),
                                             state.livePreviewView, library, entry);
        // Built-in rows use their list position as the hovered index.
        if (ImGui::IsItemHovered()) setHovered(looks, int(i), entry.look);
        if (entry.description) Widgets::helpTooltip(entry.description);
        ImGui::PopID();
    }
    SettingsPanelUi::drawLookCategoryHeading("My presets");
    ImGui::PushID("presets");
    // Iterates the live store by index. After a Delete, sizes and indices have shifted, so the
    // loop stops and the remaining rows wait for the next frame.
    for (size_t i = 0; i < presets.presets.size(); ++i) {
        bool deleted = false;
        const bool hovered = drawPresetRow(looks, int(i), state, library, presets, history, deleted);
        if (deleted) break;
        // Preset rows share one index space with the built-ins, offset by firstPresetLookIndex.
        if (hovered) setHovered(looks, firstPresetLookIndex + int(i), presets.presets[i]);
    }
    ImGui::PopID();
    if (presets.presets.empty()) ImGui::TextDisabled("%s", tr("None saved"));
    // Still the child window here, measured before EndChild: CursorMaxPos minus CursorStartPos is
    // the extent of everything drawn into the list this frame.
    const ImGuiWindow* child = ImGui::GetCurrentWindow();
    const ImVec2 content(child->DC.CursorMaxPos.x - child->DC.CursorStartPos.x,
                         child->DC.CursorMaxPos.y - child->DC.CursorStartPos.y);
    ImGui::EndChild();
    // Stored only when the size changed. Once last frame's measurement matches, the writes stop
    // and the popup is no longer held back.
    if (content.x != measured.x || content.y != measured.y) {
        storage->SetFloat(widthKey, content.x);
        storage->SetFloat(heightKey, content.y);
        // Shown once the list has its size, not a frame before.
        ImGui::GetCurrentWindow()->HiddenFramesCannotSkipItems = 1;
    }
    ImGui::Separator();
    // Sets the default name and only raises the flag. The modal itself is opened in
    // drawPresetModals, outside the combo's ID scope.
    if (ImGui::Selectable(trLabel("Save preset..."))) {
        PresetMenu::setNameBuffer(looks, tr("My Preset"));
        looks.openSaveModal = true;
    }
    if (ImGui::Selectable(trLabel("Import presets...")))
        PresetMenu::importPresets(state.services.fileDialogs, state.status, presets);
    if (ImGui::Selectable(trLabel("Export all presets...")))
        PresetMenu::exportAllPresets(state.services.fileDialogs, state.status, presets);
    ImGui::EndCombo();
}

// The name field with Enter, and the two buttons; true when confirmed.
bool drawNameModalBody(LooksPanel& looks, const char* confirmLabel, bool& close) {
    // Focuses the name field on the modal's first frame, so typing goes straight into it.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(Widgets::units(280.0f));
    // Writes into the fixed-size nameBuffer; returns true only when Enter is pressed in the field.
    const bool enter = ImGui::InputText("##name", looks.nameBuffer.data(), looks.nameBuffer.size(),
                                        ImGuiInputTextFlags_EnterReturnsTrue);
    // Confirm is gated on presetNameTyped, checked against the buffer's current text.
    const bool typed = PresetMenu::presetNameTyped(looks.nameBuffer.data());
    ImGui::BeginDisabled(!typed);
    bool confirmed = Widgets::accentButton(confirmLabel, ImVec2(Widgets::units(90.0f), 0.0f));
    ImGui::EndDisabled();
    // Refers to the confirm button, the last item, and still reports hover while it is disabled.
    if (!typed && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        Widgets::tooltipText(tr("Type a name first."));
    // Enter confirms only when a name has been typed, just like the button.
    confirmed = (confirmed || enter) && typed;
    ImGui::SameLine();
    const float cancelWidth = std::max(Widgets::units(90.0f), Widgets::buttonWidth("Cancel"));
    // Escape closes the modal as well as Cancel. Closing is reported through `close` apart from
    // the confirm result, and the caller closes the popup.
    if (ImGui::Button(trLabel("Cancel"), ImVec2(cancelWidth, 0.0f)) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
        close = true;
    return confirmed;
}

// Opens the requested modal at this level from the flags raised inside the combo and its context
// menus, then clears each flag so OpenPopup runs once.
void drawPresetModals(LooksPanel& looks, AppState& state, const PaletteLibrary& library, PresetStore& presets) {
    if (looks.openSaveModal) {
        ImGui::OpenPopup("###savepreset");
        looks.openSaveModal = false;
    }
    if (looks.openRenameModal) {
        ImGui::OpenPopup("###renamepreset");
        looks.openRenameModal = false;
    }
    // The "###" part keeps the popup ID fixed while the translated title in front of it changes.
    if (ImGui::BeginPopupModal(trLabel("Save preset###savepreset"), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        bool close = false;
        if (drawNameModalBody(looks, "Save", close)) {
            // Save closes the popup first and then confirms; the confirm also receives the
            // prompts.
            ImGui::CloseCurrentPopup();
            PresetMenu::confirmSavePreset(looks, state.document, state.status, state.prompts, library, presets);
        }
        if (close) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (ImGui::BeginPopupModal(trLabel("Rename preset###renamepreset"), nullptr,
                               ImGuiWindowFlags_AlwaysAutoResize)) {
        bool close = false;
        if (drawNameModalBody(looks, "Rename", close)) {
            // Rename confirms first, then closes through the shared close flag.
            PresetMenu::confirmRenamePreset(looks, state.status, presets);
            close = true;
        }
        if (close) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

// Both small buttons and the spacing between them.
float smallButtonsWidth(const char* first, const char* second) {
    // Two small buttons' width: both text widths, frame padding on each side of each button (four
    // paddings), and one item spacing. Example: texts 20 and 7, padding 4, spacing 8 give
    // 20+7+16+8 = 51.
    const ImGuiStyle& style = ImGui::GetStyle();
    return ImGui::CalcTextSize(first).x + ImGui::CalcTextSize(second).x + style.FramePadding.x * 4.0f +
           style.ItemSpacing.x;
}

void drawExportSuggestion(LooksPanel& looks, AppState& state, UndoHistory& history) {
    // Draws nothing unless PresetMenu says the suggestion is to be shown for the current export
    // options.
    if (!PresetMenu::exportSuggestionShown(looks, state.exportOptions)) return;
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s", PresetMenu::exportSuggestionText(looks).c_str());
    // The buttons stay on the text's line only when both fit; otherwise they go to the next line.
    Widgets::sameLineIfFits(smallButtonsWidth(tr("Use"), "x"));
    if (ImGui::SmallButton(trLabel("Use")))
        PresetMenu::useExportSuggestion(looks, state.document, documentSettingsRefs(state), history);
    ImGui::SameLine();
    // Only hides the suggestion; no options are changed.
    if (ImGui::SmallButton("x##suggestion")) looks.suggestionVisible = false;
    Widgets::helpTooltip("Keep the current export options.");
}

}  // namespace

namespace SettingsPanelUi {

void drawLookCategoryHeading(const char* label) {
    // A null label draws nothing, not even the gap above it.
    if (!label) return;
    ImGui::Dummy(ImVec2(0.0f, Widgets::units(4.0f)));
    ImGui::TextDisabled("%s", tr(label));
}

bool drawLooksSection(LooksPanel& looks, AppState& state, const PaletteLibrary& library, PresetStore& presets,
                      UndoHistory& history) {
    // Cleared each frame. Only Reset sets it in this function; calls that receive `looks` can also
    // change it before it is returned.
    looks.lookAppliedThisFrame = false;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float randomWidth = Widgets::buttonWidth("Random");
    const float resetWidth = Widgets::buttonWidth("Reset");
    const float galleryWidth = Widgets::buttonWidth("Looks");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("Look"));
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x * 2.0f);
    // Combo width is what is left after the three buttons and three spacings. Example: 400
    // available, buttons 60, 50 and 50, spacing 8 give 400-160-24 = 216.
    const float comboWidth =
        ImGui::GetContentRegionAvail().x - randomWidth - resetWidth - galleryWidth - style.ItemSpacing.x * 3.0f;
    // Below 96 units the combo takes the whole line, and the buttons go under it instead of beside
    // it.
    const bool oneLine = comboWidth >= Widgets::units(96.0f);
    ImGui::SetNextItemWidth(oneLine ? comboWidth : -1.0f);
    drawLookCombo(looks, state, library, presets, history);
    if (oneLine) ImGui::SameLine();
    // "###gallery" keeps the button's ID fixed while its translated caption changes.
    const std::string galleryLabel = formatText("%s###gallery", tr("Looks"));
    if (ImGui::Button(galleryLabel.c_str())) {
        looks.galleryOpen = true;
        looks.galleryFocus = true;
    }
    // The Looks button's centre is stored in `looks` each frame.
    looks.galleryButtonX = (ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f;
    looks.galleryButtonY = (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f;
    Widgets::helpTooltip("Gallery of every look on this image. Hover to try one, click to apply it.");
    ImGui::SameLine();
    if (ImGui::Button(trLabel("Random"))) {
        // Inclusive on both ends. Storing the seed in `looks` lets the Random seed field in
        // Advanced show it and replay it.
        looks.randomSeed = randomBetween(1, 99999);
        // Picks any era from 0 to Count - 1 with equal odds.
        looks.randomEra = EraLook(randomBetween(0, int(EraLook::Count) - 1));
        LooksSection::applyRandomLook(looks, textureEditRefs(state, history), documentSettingsRefs(state), library);
    }
    // The Random button's centre is stored in `looks` each frame, like the gallery button's.
    const ImVec2 low = ImGui::GetItemRectMin(), high = ImGui::GetItemRectMax();
    looks.randomButtonX = (low.x + high.x) * 0.5f;
    looks.randomButtonY = (low.y + high.y) * 0.5f;
    Widgets::helpTooltip("A new look from a random seed. Undo goes back.");
    Widgets::sameLineIfFits(resetWidth);
    const TextureEntry* texture = activeTextureEntry(state.document);
    // No active texture counts as being at the defaults, so Reset is disabled.
    const bool atDefaults = !texture || isTextureAtDefaults(*texture);
    const std::string resetLabel = formatText("%s###resetsettings", tr("Reset"));
    ImGui::BeginDisabled(atDefaults);
    // Thanks to the short-circuit, the reset runs only on a click. The look is marked applied only
    // when resetTextureSettings reports success.
    if (ImGui::Button(resetLabel.c_str()) &&
        resetTextureSettings(textureEditRefs(state, history), library, state.document.activeTexture))
        looks.lookAppliedThisFrame = true;
    ImGui::EndDisabled();
    // Placed after EndDisabled, this still refers to the Reset button, and the tooltip shows even
    // while the button is disabled.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        Widgets::tooltipText(atDefaults ? tr("Every setting is at its default.")
                                        : tr("Puts every setting on this texture back to its default. Undo goes back."));
    drawExportSuggestion(looks, state, history);
    drawPresetModals(looks, state, library, presets);
    return looks.lookAppliedThisFrame;
}

}  // namespace SettingsPanelUi
