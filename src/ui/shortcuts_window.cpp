/*
 * Draws the Shortcuts window: a table of rebindable actions with their keys, then a fixed table of
 * keys that cannot change. Clicking a row starts key capture for that action and turns off ImGui
 * keyboard navigation, so the keys pressed are not used to move focus. Every place that ends
 * capture here calls stop, which turns navigation back on. Capture ends when the capture flag
 * drops, the window closes or collapses, or a left click lands outside the window. Captured keys
 * go to captureKeys, and resets go through confirmation prompts.
 */
#include "ui/shortcuts_window.h"

#include <imgui.h>

#include <string>

#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "app/input/shortcuts.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace ShortcutsWindow {
namespace {

using namespace ShortcutsPanelRules;

void setKeyboardNavigation(bool on) {
    ImGuiIO& io = ImGui::GetIO();
    // Only the keyboard-navigation bit changes; other config flags keep their values.
    if (on) io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    else io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
}

void stop(ShortcutsPanel& panel, WindowFlags& windows) {
    stopCapture(panel, windows);
    setKeyboardNavigation(true);
}

void drawBindings(ShortcutsPanel& panel, WindowFlags& windows, PromptQueue& prompts) {
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH;
    // When BeginTable returns false, EndTable must not be called, so the function returns at once.
    if (!ImGui::BeginTable("##bindings", 3, flags)) return;
    ImGui::TableSetupColumn("##keys", ImGuiTableColumnFlags_WidthStretch, 0.45f);
    ImGui::TableSetupColumn("##name", ImGuiTableColumnFlags_WidthStretch, 0.55f);
    ImGui::TableSetupColumn("##reset", ImGuiTableColumnFlags_WidthFixed, Widgets::buttonWidth("Reset"));
    const auto defaults = Shortcuts::defaultShortcuts();
    for (int row = 0; row < Shortcuts::rowCount; ++row) {
        const Shortcuts::ShortcutDefault& d = defaults[static_cast<size_t>(row)];
        // Several default rows can share one action; only its first row is drawn, showing all of
        // that action's labels together.
        if (Shortcuts::firstRowOfAction(d.action) != row) continue;
        // Pushing the action as ID keeps the "###row" selectable and the Reset button distinct
        // from row to row.
        ImGui::PushID(int(d.action));
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        const bool editing = panel.capturing && panel.editedAction == d.action;
        // "###row" keeps the selectable's ID fixed while its label switches between the keys and
        // the prompt.
        const std::string text =
            (editing ? std::string(tr("Press keys..."))
                     : Shortcuts::shownShortcutLabel(Shortcuts::shortcutLabelsOfAction(d.action))) +
            "###row";
        // AllowItemOverlap lets the Reset button in the last column take clicks over the
        // row-spanning selectable.
        if (ImGui::Selectable(text.c_str(), editing,
                              ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap)) {
            if (editing) {
                stop(panel, windows);
            } else {
                startCapture(panel, windows, d.action);
                setKeyboardNavigation(false);
            }
        }
        ImGui::TableSetColumnIndex(1);
        ImGui::TextWrapped("%s", tr(d.name));
        ImGui::TableSetColumnIndex(2);
        // Reset appears only when the action's first row is marked changed, and it queues a
        // confirmation instead of resetting at once.
        if (Shortcuts::shortcutBindings()[static_cast<size_t>(row)].changed && ImGui::SmallButton(trLabel("Reset")))
            confirmResetRow(prompts, d.action);
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void drawFixedKeys() {
    static const char* const rows[][2] = {
        {"Hold \\", "Show the original"},
        {"Esc", "Close a dialog or this window"},
        {"Enter", "Confirm a dialog"},
        {"Arrows", "Move focus"},
        {"Space", "Toggle the focused control"},
        {"Wheel", "Zoom"},
        {"Drag", "Pan the image, orbit the 3D view"},
        {"Middle or right drag", "Pan"},
        {"Ctrl+click slider", "Type a value"},
        {"Double or right click slider", "Reset"},
        {"Alt+wheel on slider", "Change the value"},
    };
    if (!ImGui::BeginTable("##fixed", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                             ImGuiTableFlags_SizingFixedFit))
        return;
    for (const auto& row : rows) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        // Both columns are translated at draw time from the English strings in the table.
        ImGui::TextUnformatted(tr(row[0]));
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(tr(row[1]));
    }
    ImGui::EndTable();
}

}  // namespace

void draw(ShortcutsPanel& panel, WindowFlags& windows, PromptQueue& prompts) {
    // When the capture flag in the window flags is cleared elsewhere, local capture stops too.
    if (panel.capturing && !windows.captureShortcut) stop(panel, windows);
    if (!windows.shortcutsOpen) {
        if (panel.capturing) stop(panel, windows);
        return;
    }
    Widgets::setNextWindowDefaultRect(620, 600);
    const bool shown = ImGui::Begin(tr("Shortcuts###shortcuts"), &windows.shortcutsOpen);
    // Begin returned false, as when collapsed; capture stops, and End is still required.
    if (!shown) {
        if (panel.capturing) stop(panel, windows);
        ImGui::End();
        return;
    }
    if (panel.capturing) {
        // captureKeys may finish the capture, in which case keyboard navigation is restored right
        // away.
        if (windows.shortcutCaptured) {
            captureKeys(panel, windows, prompts);
            if (!panel.capturing) setKeyboardNavigation(true);
        }
        // Clicks inside this window or its child windows keep the capture going.
        if (panel.capturing && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
            !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows))
            stop(panel, windows);
    }
    // A pending message wins over the capture hint, which wins over the idle hint.
    const char* hint = !panel.message.empty() ? panel.message.c_str()
                       : panel.capturing      ? tr("Press the new keys. Esc cancels.")
                                              : tr("Click a row, then press the new keys. They replace all keys of that row.");
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", hint);
    ImGui::PopStyleColor();
    // Reset all is disabled while no shortcut differs from its default.
    ImGui::BeginDisabled(!Shortcuts::anyShortcutChanged());
    if (ImGui::Button(trLabel("Reset all"))) confirmResetAll(prompts);
    ImGui::EndDisabled();
    drawBindings(panel, windows, prompts);
    ImGui::Dummy(ImVec2(0, ImGui::GetFontSize() * 0.5f));
    drawFixedKeys();
    ImGui::End();
}

}  // namespace ShortcutsWindow
