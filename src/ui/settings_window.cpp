/*
 * Draws the Settings window's contents for the active texture: a search field, the Looks section,
 * a scrolling child region of collapsible sections, and an export row below it. drawContents
 * records frame facts (time, double-click timing, whether a control is active) and a copy of the
 * settings before any row draws. It then passes these and the `handled` flag to trackChanges, so
 * the edits the rows make in place can be recorded. With no active texture it shows only a notice
 * and maybe a bake button, and still calls trackChanges with no prior settings.
 */
#include "ui/settings_window.h"

#include <cmath>
#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/state/app_state.h"
#include "app/document/model_operations.h"
#include "app/document/settings_operations.h"
#include "app/export/texture_export_actions.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace SettingsPanelUi {

namespace {

using namespace SettingsWindowRules;

// Push and pop must stay paired, or the disabled text color leaks into later widgets.
void dimWrapped(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// True for an empty string or one made only of spaces and tabs; newlines and other whitespace
// count as text.
bool blankText(const char* text) {
    for (const char* at = text; *at; ++at)
        if (*at != ' ' && *at != '\t') return false;
    return true;
}

// The search field; Escape inside it clears the text.
void drawSearchField(WindowFlags& windows, bool focus) {
    // A width of -1 fills the rest of the row.
    ImGui::SetNextItemWidth(-1.0f);
    if (focus) ImGui::SetKeyboardFocusHere();
    // The "Search settings" shortcut's label joins the hint once shortcuts exist.
    const std::string hint = formatText(tr("Search settings (%s)"), "Ctrl+F");
    // The buffer is edited in place, and its full size bounds what can be typed.
    char* text = windows.settingsSearch.data();
    // Escape ends the field's edit in the same frame, so ask before drawing it.
    const bool wasActive = ImGui::GetActiveID() == ImGui::GetID("##settingssearch");
    ImGui::InputTextWithHint("##settingssearch", hint.c_str(), text, windows.settingsSearch.size());
    // Writing only the first byte empties the C string; bytes past the terminator are left as they
    // were.
    if (wasActive && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) text[0] = '\0';
}

// A control of the window (or a popup over it) is being used.
bool itemActive() {
    // A nonzero ActiveId means some widget anywhere is held or being edited, so this window's
    // focus is checked next.
    ImGuiContext& g = *GImGui;
    if (g.ActiveId == 0) return false;
    // The activity counts only when focus is in this window's tree or any popup is open.
    return ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) ||
           ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
}

void drawNoTexture(AppState& state, UndoHistory& history) {
    // Before a model is loaded, nothing is drawn at all.
    if (!state.document.modelLoaded) return;
    dimWrapped(tr("This model has no textures to process."));
    // The bake button appears only for a loaded model that is not an image and has no textures.
    // When a bakeable hook is set, it must also return true; an unset hook allows the button.
    if (state.document.isImage || !state.document.textures.empty() ||
        (state.services.modelHooks.bakeable && !state.services.modelHooks.bakeable()))
        return;
    if (ImGui::Button(trLabel("Bake colors to texture"), ImVec2(-1.0f, 0.0f))) bakeModelColors(state.document,
                                                                                               documentSettingsRefs(state), state.services, state.status, history, true);
    Widgets::helpTooltip("Makes one texture per material from vertex and material colors. Replaces the UVs.");
}

void drawSections(SettingsPanel& panel, AppState& state, TextureEntry& texture, const PaletteLibrary& library,
                  UndoHistory& history, bool& handled) {
    // Each section header's open state lives in the UI preferences, indexed by its UiSection.
    auto& open = state.uiPreferences.sections;
    if (!texture.edit.settings.enabled)
        dimWrapped(tr("Bypass is on. These settings have no effect until it is off in Advanced."));
    if (Widgets::sectionHeaderRow("Size", open[ChoiceTable::index(UiSection::Size)])) drawSize(state, texture, history);
    // A texture without color sections offers Size, the notice, and a switch to process it as
    // color; Advanced follows in both branches.
    if (!colorSectionsShown(texture)) {
        dimWrapped(formatText(tr("%s. Only Size and transparency apply."),
                              tr(MapSlots::dataMapNotice(texture.mapType))));
        bool asColor = texture.processAsColor;
        if (Widgets::checkboxRow("Process as color", asColor,
                                 "Runs the whole pipeline. Palette and color settings would corrupt its data.")) {
            // Applies to the active texture through the history; setting handled tells
            // trackChanges this edit already has its own step.
            setTextureAsColor(state.document, state.activePaletteIndex, history, {state.document.activeTexture},
                              asColor);
            handled = true;
        }
    } else {
        if (Widgets::sectionHeaderRow("Colors", open[ChoiceTable::index(UiSection::Colors)]))
            drawColors(state, texture, library, history, handled, panel.paletteBlock);
        if (Widgets::sectionHeaderRow("Adjust", open[ChoiceTable::index(UiSection::Adjust)])) drawAdjust(texture);
        if (Widgets::sectionHeaderRow("Outline", open[ChoiceTable::index(UiSection::Outline)])) drawOutline(texture);
        if (Widgets::sectionHeaderRow("Effects", open[ChoiceTable::index(UiSection::Effects)])) drawEffects(texture);
    }
    if (Widgets::sectionHeaderRow("Advanced", open[ChoiceTable::index(UiSection::Advanced)]))
        drawAdvanced(panel, state, texture, library, history, handled);
}

}  // namespace

void drawExportRow(AppState& state, const TextureEntry& texture) {
    int width = 0, height = 0;
    // Width and height start at 0 and are filled by exportSize for the label.
    exportSize(state.exportOptions, texture, width, height);
    if (Widgets::accentButton(exportButtonLabel(state.exportOptions.format)))
        ExportActions::exportTextureAction(exportRefs(state), state.afterProcessingActions, state.exportOptions.scale);
    const std::string size = formatText("%d x %d", width, height);
    // The size label is drawn only when it fits on the button's line; otherwise the tooltip is
    // skipped too.
    if (!Widgets::sameLineIfFits(std::ceil(ImGui::CalcTextSize(size.c_str()).x))) return;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(size.c_str());
    const std::string tooltip = exportSizeTooltip(state.exportOptions);
    if (!tooltip.empty()) Widgets::helpTooltip(tooltip.c_str());
}

void drawContents(SettingsPanel& panel, AppState& state, const PaletteLibrary& library, PresetStore& presets,
                  UndoHistory& history) {
    // The focus request is read and cleared, so it acts for one frame only.
    const bool focus = state.requests.focusSettingsSearch;
    state.requests.focusSettingsSearch = false;
    if (focus) ImGui::SetWindowFocus();
    TextureEntry* texture = activeTextureEntry(state.document);
    SettingsWindowRules::FrameFacts facts;
    facts.now = Clock::now();
    facts.doubleClickTime = ImGui::GetIO().MouseDoubleClickTime;
    facts.doubleClicked = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    if (!texture) {
        drawNoTexture(state, history);
        // No settings copy exists without a texture, so std::nullopt is passed as the prior
        // settings.
        trackChanges(panel.tracker, state.document, history, std::nullopt, facts);
        return;
    }
    drawSearchField(state.windows, focus);
    bool handled = drawLooksSection(panel.looks, state, library, presets, history);
    // Copied before any section draws, so trackChanges can compare it with what the rows changed.
    const ProcessingSettings settingsBefore = texture->edit.settings;

    const ImGuiStyle& style = ImGui::GetStyle();
    // Reserves height below the child for the export row; for example, frame height 19, spacing 4
    // and padding 8 give 19 + 4 + 4 = 27 pixels.
    const float rowHeight = ImGui::GetFrameHeight() + style.ItemSpacing.y + style.WindowPadding.y * 0.5f;
    // The width includes the scrollbar so content keeps its width beside it. The height is at
    // least 1 because 0 or less would make ImGui size the child from the remaining space instead.
    const ImVec2 region(ImGui::GetContentRegionAvail().x + style.ScrollbarSize,
                        std::max(1.0f, ImGui::GetContentRegionAvail().y - rowHeight));
    // With nothing to scroll last frame, the always-shown scrollbar gets an invisible grab; the
    // color is popped right after BeginChild draws it.
    if (!panel.scrollbarShown) ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, ImVec4(0, 0, 0, 0));
    // Clips to the whole window, without intersecting the current rect, so the child widened by
    // the scrollbar size is not cut off.
    ImGui::PushClipRect(ImGui::GetWindowPos(),
                        ImVec2(ImGui::GetWindowPos().x + ImGui::GetWindowSize().x,
                               ImGui::GetWindowPos().y + ImGui::GetWindowSize().y),
                        false);
    ImGui::BeginChild("##settings", region, false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    if (!panel.scrollbarShown) ImGui::PopStyleColor();
    // Measured this frame and used by next frame's push above.
    panel.scrollbarShown = ImGui::GetScrollMaxY() > 0.0f;
    // A changed search scrolls back to the top, then the new text is stored for the next
    // comparison.
    if (std::strcmp(panel.lastSearch, state.windows.settingsSearch.data()) != 0) {
        ImGui::SetScrollY(0.0f);
        // Always terminated, however long the field's text.
        const size_t length = strnlen(state.windows.settingsSearch.data(), sizeof(panel.lastSearch) - 1);
        std::memcpy(panel.lastSearch, state.windows.settingsSearch.data(), length);
        panel.lastSearch[length] = '\0';
    }
    // A blank search draws every row without a search pass.
    const bool searching = !blankText(state.windows.settingsSearch.data());
    if (searching) Widgets::beginSearchPass(state.windows.settingsSearch.data());
    drawSections(panel, state, *texture, library, history, handled);
    // A zero result from endSearchPass means no row matched.
    if (searching && Widgets::endSearchPass() == 0) dimWrapped(tr("No settings match. Esc clears the search."));
    // Checked inside the child and again after the export row, since a control in either may be
    // active.
    facts.itemActive = itemActive();
    ImGui::EndChild();
    ImGui::PopClipRect();
    drawExportRow(state, *texture);
    facts.handled = handled;
    facts.itemActive = facts.itemActive || itemActive();
    trackChanges(panel.tracker, state.document, history, settingsBefore, facts);
}

}  // namespace SettingsPanelUi
