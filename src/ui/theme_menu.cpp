/*
 * Draws the Theme and Language submenus, the theme editor window and the About popup, all sharing
 * the ThemeUi record that themeUi() holds. Built-in themes come from fixed index ranges. Custom
 * themes come from the file list, refreshed each time the menu opens. Edit Theme starts the
 * editor. Each frame, drawThemeEditor lets the editor update, lays out the colour rows, then the
 * name and Save As. Saving goes through confirmReplace, which may ask on the prompt queue.
 */
#include "ui/theme_menu.h"

#include <algorithm>
#include <imgui.h>
#include <string>

#include "app/settings/languages.h"
#include "app/state/status_prompts.h"
#include "app/settings/theme_choice.h"
#include "app/settings/themes.h"
#include "io/app_paths.h"
#include "platform/text.h"
#include "ui/widgets.h"
#include "platform/translator.h"

namespace ThemeMenu {
namespace {

constexpr const char* aboutVersion = "0.3.0";

// Lists built-in themes from first through last inclusive and checks the one in use.
void builtInItems(ActiveTheme& active, int first, int last) {
    for (int i = first; i <= last; ++i) {
        const char* name = Themes::builtInThemes()[static_cast<size_t>(i)].name;
        const bool chosen = active.kind == ThemeSource::BuiltIn && active.index == i;
        if (ImGui::MenuItem(trLabel(name), nullptr, chosen)) ThemeChoice::chooseBuiltInTheme(active, i);
    }
}

using Widgets::units;

}  // namespace

// A single instance, created on first call and kept for the program's life.
ThemeUi& themeUi() {
    static ThemeUi ui;
    return ui;
}

const char* librariesLine() {
    return "Built with GLFW, OpenGL, Dear ImGui, stb_image, libdeflate, nlohmann json and the Noto fonts";
}

void drawThemeMenu(ThemeUi& ui, StatusLine& status, ActiveTheme& active) {
    if (!ImGui::BeginMenu(trLabel("Theme"))) return;
    // The menu window appears once per opening, so the theme files are listed again on each
    // opening rather than every frame.
    if (ImGui::IsWindowAppearing()) ui.themeList = ThemeFiles::listThemes(ThemeFiles::builtInThemesDir);
    // Built-in indices fall into fixed ranges: 0 to 4 at the top, 5 to 22 under Retro, 23 to 29
    // under OS.
    builtInItems(active, 0, 4);
    ImGui::Separator();
    if (ImGui::BeginMenu(trLabel("Retro"))) {
        builtInItems(active, 5, 22);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu(trLabel("OS"))) {
        builtInItems(active, 23, 29);
        ImGui::EndMenu();
    }
    // List entries past builtInCount are custom themes. The submenu appears only when there is at
    // least one, and the check compares list positions with the active file theme's index.
    if (ui.themeList.size() > Themes::builtInCount && ImGui::BeginMenu(trLabel("Custom##themes"))) {
        for (int i = Themes::builtInCount; i < static_cast<int>(ui.themeList.size()); ++i) {
            // Ids by position, since two files may share a name.
            ImGui::PushID(i);
            const bool chosen = active.kind == ThemeSource::File && active.index == i;
            if (ImGui::MenuItem(tr(ui.themeList[static_cast<size_t>(i)].name.c_str()), nullptr, chosen))
                ThemeChoice::chooseThemeFile(status, active, ui.themeList, i);
            ImGui::PopID();
        }
        ImGui::EndMenu();
    }
    ImGui::Separator();
    if (ImGui::MenuItem(trLabel("Edit Theme"))) ui.themeEditor.begin(active);
    ImGui::EndMenu();
}

void drawLanguageMenu(UiPreferences& preferences) {
    if (!ImGui::BeginMenu(trLabel("Language"))) return;
    const std::string current = Translation::currentLanguageCode();
    for (const Languages::Language& language : Languages::languageList()) {
        ImGui::PushID(language.code.c_str());
        if (ImGui::MenuItem(language.nativeName.c_str(), nullptr, language.code == current))
            Languages::chooseLanguage(preferences, language.code);
        ImGui::PopID();
    }
    ImGui::EndMenu();
}

void drawThemeEditor(ThemeUi& ui, PromptQueue& prompts, StatusLine& status, ActiveTheme& active) {
    ThemeEditing::ThemeEditor& editor = ui.themeEditor;
    // beforeDraw runs every frame, even while the editor is closed.
    editor.beforeDraw(active);
    if (!editor.open) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowSize(ImVec2(units(420), units(620)), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    bool keepOpen = true;
    if (ImGui::Begin(tr("Edit Theme###themeeditor"), &keepOpen)) {
        const ImGuiStyle& style = ImGui::GetStyle();
        // Room under the colour list for two framed rows plus one more spacing. With an 18 px
        // font, 3 px frame padding and 4 px spacing, that is 2 * 28 + 4 = 60.
        const float below = 2 * (ImGui::GetFontSize() + 2 * style.FramePadding.y + style.ItemSpacing.y) + style.ItemSpacing.y;
        const float gap = units(2) + style.ItemSpacing.y;  // the gap above the name row
        const float rowsHeight = std::max(ImGui::GetContentRegionAvail().y - below - gap, 1.0f);
        if (ImGui::BeginChild("##rows", ImVec2(0, rowsHeight))) {
            const auto& roles = ThemeEditing::themeRoles();
            // The fields leave room for the longest role name in this language.
            float longestLabel = 0.0f;
            for (const ThemeEditing::ThemeRole& role : roles)
                longestLabel = std::max(longestLabel, ImGui::CalcTextSize(trLabel(role.label), nullptr, true).x);
            // A negative width right-aligns the fields, leaving the longest translated label plus
            // inner spacing for the labels.
            ImGui::PushItemWidth(-(longestLabel + style.ItemInnerSpacing.x));
            for (int i = 0; i < static_cast<int>(roles.size()); ++i) {
                const ThemeEditing::ThemeRole& role = roles[static_cast<size_t>(i)];
                ImVec4& colour = editor.theme.colors[Themes::colorSlot(role.color)];
                // Only RGB is edited, so alpha keeps its value; roleEdited learns which role
                // changed.
                if (ImGui::ColorEdit3(trLabel(role.label), &colour.x, ImGuiColorEditFlags_NoAlpha))
                    editor.roleEdited(i);
                if (role.tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(role.tooltip));
            }
            ImGui::PopItemWidth();
            if (!editor.warnings.empty()) {
                ImGui::Dummy(ImVec2(0, units(6)));
                ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
                for (const ThemeEditing::ContrastWarning& warning : editor.warnings)
                    ImGui::TextWrapped("%s", ThemeEditing::contrastWarningText(warning).c_str());
                ImGui::PopStyleColor();
            }
        }
        ImGui::EndChild();
        ImGui::Dummy(ImVec2(0, units(2)));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(tr("Name"));
        ImGui::SameLine(units(90));
        ImGui::SetNextItemWidth(-1);
        // Edits the editor's fixed-size name buffer in place. An empty first character disables
        // Save As.
        ImGui::InputText("##themename", editor.name.data(), editor.name.size());
        const bool noName = editor.name[0] == '\0';
        ImGui::BeginDisabled(noName);
        const ImVec4 accent = Themes::accentPalette().accent;
        ImGui::PushStyleColor(ImGuiCol_Button, accent);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, Themes::accentPalette().accentHovered);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, Themes::accentPalette().accentActive);
        ImGui::PushStyleColor(ImGuiCol_Text, Themes::accentPalette().accentText);
        const bool saveClicked = ImGui::Button(trLabel("Save As"));
        ImGui::PopStyleColor(4);
        ImGui::EndDisabled();
        // After EndDisabled the last item is still Save As, so this tooltip explains why it is
        // off.
        if (noName && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", tr("Type a name first."));
        ImGui::SameLine();
        if (ImGui::Button(trLabel("Cancel"))) keepOpen = false;
        if (saveClicked && !noName)
            editor.confirmReplace(prompts, status, active);
    }
    ImGui::End();
    // The title-bar close and Cancel both clear keepOpen. close runs only after End has finished
    // the window.
    if (!keepOpen) editor.close();
}

void drawAboutWindow(ThemeUi& ui) {
    // A one-shot request: it opens the popup once and is cleared.
    if (ui.aboutRequested) {
        ImGui::OpenPopup("###about");
        ui.aboutRequested = false;
    }
    // The ### part keeps the popup id fixed whatever the translated title.
    if (!ImGui::BeginPopupModal(tr("About Quorvel Mosaicor###about"), nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted(formatText("Quorvel Mosaicor %s", aboutVersion).c_str());
    ImGui::TextUnformatted(tr("Turns images and 3D model textures into pixel art."));
    ImGui::Spacing();
    ImGui::TextUnformatted(tr("Made by Ferroquay"));
    ImGui::TextDisabled("%s", tr(librariesLine()));
    ImGui::Spacing();
    ImGui::TextDisabled("%s", tr("User data"));
    const std::string path = AppPaths::userDataDir().string();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + units(460));
    ImGui::TextUnformatted(path.c_str());
    ImGui::PopTextWrapPos();
    if (ImGui::Button(trLabel("Copy path"))) ImGui::SetClipboardText(path.c_str());
    ImGui::SameLine();
    // Enter or keypad Enter also closes the popup, ignoring key repeat.
    const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    if (ImGui::Button(trLabel("Close")) || enter) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace ThemeMenu
