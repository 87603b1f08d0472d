/*
 * Draws the application's main menu bar once per frame: File, Edit, View and Help, with an export
 * section and export options that sit inline in File or fold into two submenus on a compact
 * layout. draw works out the enable flags once inside the bar and hands them to each menu builder,
 * which use them to grey out items and to pick the hover help. Most items do one of three things:
 * set a request or window flag in AppState for other code to act on, run the matching action
 * through ShortcutDispatch, or pass a document setting change to MenuRules::documentSettingStep
 * with the undo history. After the bar ends, draw commits the file-name template editor if it was
 * not drawn, then draws the About window, the shortcuts window and the theme editor.
 */
#include "ui/main_menu_bar.h"

#include <imgui.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <string>

#include "app/export/atlas_export_action.h"
#include "app/input/clipboard_actions.h"
#include "app/export/model_export_actions.h"
#include "app/document/model_operations.h"
#include "app/export/normal_map_action.h"
#include "app/project/project_flows.h"
#include "app/document/quit_confirm.h"
#include "app/document/replace_image.h"
#include "app/document/settings_operations.h"
#include "app/export/sheet_export_actions.h"
#include "app/shortcut_dispatch.h"
#include "app/input/shortcuts.h"
#include "app/export/texture_export_actions.h"
#include "app/document/undo_commands.h"
#include "io/app_paths.h"
#include "io/export_option_fields.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "platform/text.h"
#include "ui/name_template_field.h"
#include "ui/theme_menu.h"
#include "ui/widgets.h"

namespace MainMenuBar {
namespace {

using A = Shortcuts::Action;

// The menu item reads the text before the next call for the same action.
const char* keysOf(Shortcuts::Action action) {
    // One stored string per action keeps the returned pointer valid while ImGui reads it in the
    // same MenuItem call. The text is rebuilt on every call, so it always reflects the current
    // binding, and it is overwritten the next time the same action is asked for.
    static std::map<Shortcuts::Action, std::string> shown;
    const char* label = Shortcuts::actionLabel(action);
    // An action with an empty label gets nullptr, so its MenuItem shows no shortcut column text.
    if (!label[0]) return nullptr;
    std::string& text = shown[action];
    text = Shortcuts::shownShortcutLabel(label);
    return text.c_str();
}

// A help tooltip that shows while the item is disabled too.
void helpOnHover(const char* text) {
    // IsItemHovered looks at the last submitted item, so this must be called straight after the
    // item it explains.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Widgets::tooltipText(tr(text));
}

// Runs the finishProcessing service first, when one is set, and only then the action, all within
// the current frame.
void afterProcessing(AppState& state, const std::function<void()>& action) {
    if (state.services.finishProcessing) state.services.finishProcessing();
    action();
}

// The menu is disabled when the list is empty. Paths, labels and existence flags are cached in
// MenuBarState so the filesystem is not queried every frame. Missing files are shown in the
// disabled text colour but can still be clicked.
void drawRecentMenu(MenuBarState& bar, Application& app) {
    RecentFiles& recent = app.recentFiles;
    if (!Widgets::beginMenuStyled(trLabel("Open Recent"), !recent.empty())) return;
    // The cache is rebuilt when the menu opens or when the list length changes. A change that
    // keeps the same length while the menu stays open is not picked up until it is reopened.
    if (ImGui::IsWindowAppearing() || bar.recentPaths.size() != recent.size()) {
        bar.recentPaths = recent;
        bar.recentLabels = recentFileLabels(recent);
        bar.recentExists.clear();
        for (const std::string& path : recent) {
            std::error_code error;
            // The error_code overload reports failure instead of throwing. Any error, or a
            // not_found type, marks the entry as missing.
            const auto status = std::filesystem::status(pathFromUtf8(path), error);
            bar.recentExists.push_back(!error && status.type() != std::filesystem::file_type::not_found);
        }
    }
    // A click is only recorded inside the loop. chooseRecentFile, which may change the recent
    // list, runs after EndMenu, once the cached rows are no longer being drawn.
    std::string chosen;
    bool chosenExists = false;
    for (size_t i = 0; i < bar.recentPaths.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // The colour push and pop use the same test, so the style stack stays balanced for each
        // row.
        if (!bar.recentExists[i]) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        const bool clicked = ImGui::MenuItem(bar.recentLabels[i].c_str());
        if (!bar.recentExists[i]) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) Widgets::tooltipText(bar.recentPaths[i].c_str());
        if (clicked) {
            chosen = bar.recentPaths[i];
            chosenExists = bar.recentExists[i];
        }
        ImGui::PopID();
    }
    ImGui::Separator();
    // Clearing empties the list, so from the next frame "Open Recent" is drawn disabled.
    if (ImGui::MenuItem(trLabel("Clear List"))) MenuRules::clearRecentFiles(app.state.status, recent, AppPaths::recentFilesPath());
    ImGui::EndMenu();
    // The file is opened only when chooseRecentFile returns true. It is given whether the path
    // existed when the menu was built.
    if (!chosen.empty() &&
        MenuRules::chooseRecentFile(app.state.status, recent, chosen, chosenExists, AppPaths::recentFilesPath()))
        app.openFile(chosen);
}

// Every item here is gated by a flag in on. A disabled item is followed by helpOnHover, so the
// reason still shows as a tooltip.
void drawExportItems(Application& app, const MenuRules::Enables& on) {
    AppState& state = app.state;
    // The label follows the chosen export format. The action gets the afterProcessingActions
    // queue, so it can be deferred until processing is done.
    if (ImGui::MenuItem(tr(MenuRules::textureExportLabel(state.exportOptions.format)), keysOf(A::ExportPng), false,
                        on.exportTexture))
        ExportActions::exportTextureAction(exportRefs(state), state.afterProcessingActions, state.exportOptions.scale);
    if (ImGui::MenuItem(trLabel("Export All..."), keysOf(A::ExportAll), false, on.exportTexture))
        ExportActions::exportAllTexturesAction(exportRefs(state), state.afterProcessingActions, state.prompts,
                                               state.exportOptions.scale);
    if (ImGui::MenuItem(trLabel("Export Model..."), nullptr, false, on.exportModel))
        ModelExportActions::exportModelAction(state);
    if (!on.exportModel) helpOnHover("Open a model first.");
    if (ImGui::MenuItem(trLabel("Export GLB..."), nullptr, false, on.exportModel))
        ModelExportActions::exportGltfAction(state);
    if (!on.exportModel) helpOnHover("Open a model first.");
    // GIF export opens its window and also raises a one-shot show request.
    if (ImGui::MenuItem(trLabel("Export GIF..."), nullptr, false, on.exportTexture)) {
        state.windows.gifExportOpen = true;
        state.requests.showGifExportRequest = true;
    }
    if (Widgets::beginMenuStyled(trLabel("Export More"))) {
        // The compare and review sheets go through afterProcessing, so the frame waits for
        // processing before the sheet is written. The sprite atlas queues itself instead.
        if (ImGui::MenuItem(trLabel("Compare Sheet..."), nullptr, false, on.compareSheet))
            afterProcessing(state, [&] {
                ExportActions::exportCompareSheetAction(exportRefs(state), state.exportOptions.scale);
            });
        if (ImGui::MenuItem(trLabel("Review Sheet..."), nullptr, false, on.exportTexture))
            afterProcessing(state, [&] {
                ExportActions::exportReviewSheetAction(exportRefs(state), state.exportOptions.scale);
            });
        if (ImGui::MenuItem(trLabel("Normal Map..."), nullptr, false, on.exportTexture))
            ExportActions::exportNormalMapAction(exportRefs(state));
        // The atlas waits for processing itself ("Processing, then export"), without holding the frame.
        if (ImGui::MenuItem(trLabel("Sprite Atlas..."), nullptr, false, on.spriteAtlas))
            ExportActions::exportSpriteAtlasDialog(exportRefs(state), state.afterProcessingActions);
        if (!on.spriteAtlas) helpOnHover("Needs a model with more than one texture.");
        if (ImGui::MenuItem(trLabel("Look Sheet..."), nullptr, false, on.compareSheet))
            state.requests.lookSheetRequested = true;
        if (ImGui::MenuItem(trLabel("Turntable..."), nullptr, false, on.exportModel))
            state.windows.turntableOpen = true;
        if (!on.exportModel) helpOnHover("Open a model first.");
        ImGui::EndMenu();
    }
    // Batch is always enabled and only opens its window.
    if (ImGui::MenuItem(trLabel("Batch..."))) state.windows.batchOpen = true;
}

// The item is checked when field already equals value. Clicking the current choice does nothing,
// so no empty undo step is recorded. Any real change is made through documentSettingStep under
// undoLabel, not assigned here.
template <typename T>
void choiceItem(Application& app, const char* label, const char* undoLabel, T& field, T value, bool enabled = true) {
    if (ImGui::MenuItem(trLabel(label), nullptr, field == value, enabled) && field != value)
        MenuRules::documentSettingStep(app.state.document, documentSettingsRefs(app.state), app.undoHistory, undoLabel,
                                       [&] { field = value; });
}

// The menu and its undo step are named by the option's field.
void pixelChoiceMenu(Application& app, int32_t ExportOptions::*member, std::initializer_list<int> choices) {
    // The member pointer selects both the field to edit and its ExportOptionFields label. That
    // label serves as the submenu title and as the undo name. For example, {0, 1, 2, 4} gives "0
    // px", "1 px", "2 px" and "4 px".
    const char* label = ExportOptionFields::of(member).label;
    if (!Widgets::beginMenuStyled(trLabel(label))) return;
    int32_t& field = app.state.exportOptions.*member;
    for (int choice : choices) {
        ImGui::PushID(choice);
        const std::string text = formatText("%d px", choice);
        if (ImGui::MenuItem(text.c_str(), nullptr, field == choice) && field != choice)
            MenuRules::documentSettingStep(app.state.document, documentSettingsRefs(app.state), app.undoHistory, label,
                                           [&] { field = choice; });
        ImGui::PopID();
    }
    ImGui::EndMenu();
}

// Draws the option menus that shape exports. Format, palette, layout, unlit, wrap and DirectX
// changes become undo steps. The size choice goes through MenuRules::chooseExportSize.
void drawExportOptions(MenuBarState& bar, Application& app, const MenuRules::Enables& on) {
    AppState& state = app.state;
    const ExportOptions& chosen = state.exportOptions;
    if (Widgets::beginMenuStyled(trLabel("Export Size"))) {
        for (int scale : {1, 2, 4, 8}) {
            const std::string text = std::to_string(scale) + "x";
            // A scale item is checked only when the size mode is Native and its scale matches.
            // "Source" passes scale 1 with the source flag set.
            if (ImGui::MenuItem(text.c_str(), nullptr, chosen.size == ExportSize::Native && chosen.scale == scale))
                MenuRules::chooseExportSize(state.document, state.exportOptions, scale, false);
        }
        ImGui::Separator();
        if (ImGui::MenuItem(trLabel("Source"), nullptr, chosen.size == ExportSize::Source))
            MenuRules::chooseExportSize(state.document, state.exportOptions, 1, true);
        ImGui::EndMenu();
    }
    const char* formatMenu = ExportOptionFields::of(&ExportOptions::format).label;
    if (Widgets::beginMenuStyled(trLabel(formatMenu))) {
        for (const ExportFormats::Row& row : ExportFormats::all()) {
            // Indexed formats are disabled when on.indexedFormats is false. Non-indexed rows are
            // always enabled.
            const bool enabled = !row.indexed || on.indexedFormats;
            choiceItem(app, row.label, formatMenu, state.exportOptions.format, row.value, enabled);
            if (!enabled) helpOnHover("This image has over 256 colors. Pick a palette or Limit colors.");
            // This help is attached to the Aseprite row whether or not it is enabled.
            if (row.value == ExportFormat::Aseprite)
                helpOnHover("Indexed up to 256 colors, RGBA above that. One layer and one frame.");
        }
        ImGui::EndMenu();
    }
    const char* paletteMenu = ExportOptionFields::of(&ExportOptions::paletteFile).label;
    if (Widgets::beginMenuStyled(trLabel(paletteMenu), on.paletteFile)) {
        for (const PaletteFileKinds::Row& row : PaletteFileKinds::all()) {
            choiceItem(app, row.label, paletteMenu, state.exportOptions.paletteFile, row.value);
            if (PaletteFileKinds::writesFile(row.value)) helpOnHover("Written beside the image.");
        }
        ImGui::EndMenu();
    }
    // This help belongs to the Palette submenu header, which is disabled when no palette-capable
    // format is chosen.
    if (!on.paletteFile) helpOnHover("Needs Indexed PNG, TIM or Aseprite.");
    if (Widgets::beginMenuStyled(trLabel("File Names"))) {
        ImGui::PushItemWidth(Widgets::units(220.0f));
        // The editor gets a pointer to the undo history and the active texture entry, which may be
        // null when nothing is open.
        NameTemplateEditor::draw(bar.templateEditor, state.document, documentSettingsRefs(state), &app.undoHistory,
                                 activeTextureEntry(state.document));
        ImGui::PopItemWidth();
        ImGui::EndMenu();
    }
    pixelChoiceMenu(app, &ExportOptions::atlasPadding, {0, 1, 2, 4, 8});
    pixelChoiceMenu(app, &ExportOptions::atlasExtrude, {0, 1, 2, 4});
    const char* layoutMenu = ExportOptionFields::of(&ExportOptions::profile).label;
    if (Widgets::beginMenuStyled(trLabel(layoutMenu))) {
        for (const EngineLayout& row : ExportNames::engineLayouts()) {
            choiceItem(app, row.menuItem, layoutMenu, state.exportOptions.profile, row.value);
            if (row.menuHelp) helpOnHover(row.menuHelp);
        }
        ImGui::EndMenu();
    }
    const std::string lower = lowerExtension(state.document.filePath);
    // "Unlit glTF" is offered only when a model is loaded and the document's extension compares
    // equal to ".gltf" or ".glb".
    const bool gltf = state.document.modelLoaded && (lower == ".gltf" || lower == ".glb");
    if (ImGui::MenuItem(trLabel("Unlit glTF"), nullptr, state.exportOptions.unlit, gltf))
        MenuRules::documentSettingStep(state.document, documentSettingsRefs(state),
                                       app.undoHistory, ExportOptionFields::of(&ExportOptions::unlit).label,
                                       [&] { state.exportOptions.unlit = !state.exportOptions.unlit; });
    // Called without a condition, so the item always has help: what it does when enabled, or what
    // it needs when disabled.
    helpOnHover(gltf ? "Adds KHR_materials_unlit to the exported materials." : "Needs a glTF or GLB model.");
    if (Widgets::beginMenuStyled(trLabel("Normal Map Options"))) {
        ImGui::PushItemWidth(Widgets::units(120.0f));
        // The value from before the drag is captured before the slider writes into exportOptions.
        // The slider edits the field live and marks the document dirty on each change.
        const float before = state.exportOptions.normalMapStrength;
        if (Widgets::sliderFloatCustom(trLabel("Strength"), state.exportOptions.normalMapStrength, 0.1f, 10.0f, "%.1f",
                                       ImGuiSliderFlags_Logarithmic))
            state.document.dirty = true;
        // Must follow the slider at once, since the activated and deactivated-after-edit tests
        // read the last item. bar.strength gets the pre-drag value and both edges of the drag.
        bar.strength.step(state.document, documentSettingsRefs(state),
                          app.undoHistory, before, ImGui::IsItemActivated(),
                          ImGui::IsItemDeactivatedAfterEdit());
        // A local copy lets the checkbox flip it, while the stored field changes only inside the
        // undo step.
        bool wrap = state.exportOptions.normalMapWrap;
        if (Widgets::styledCheckbox("Wrap", wrap))
            MenuRules::documentSettingStep(state.document, documentSettingsRefs(state), app.undoHistory,
                                           ExportOptionFields::of(&ExportOptions::normalMapWrap).label,
                                           [&] { state.exportOptions.normalMapWrap = wrap; });
        // Any layout other than Custom decides the DirectX Y flag. For example, with Unreal the
        // box shows ticked and disabled, and the stored normalMapDirectX is left as it is.
        const bool byLayout = state.exportOptions.profile != EngineLayoutId::Custom;
        bool directX = byLayout ? state.exportOptions.profile == EngineLayoutId::Unreal
                                : state.exportOptions.normalMapDirectX;
        ImGui::BeginDisabled(byLayout);
        // The !byLayout test keeps a layout-driven value from ever being written to the stored
        // field.
        if (ImGui::Checkbox(trLabel("DirectX Y"), &directX) && !byLayout)
            MenuRules::documentSettingStep(state.document, documentSettingsRefs(state), app.undoHistory,
                                           ExportOptionFields::of(&ExportOptions::normalMapDirectX).label,
                                           [&] { state.exportOptions.normalMapDirectX = directX; });
        ImGui::EndDisabled();
        if (byLayout) helpOnHover("Set by Folder Layout.");
        ImGui::PopItemWidth();
        ImGui::EndMenu();
    }
}

// compact decides whether export items and options are nested in submenus or drawn inline between
// separators.
void drawFileMenu(MenuBarState& bar, Application& app, const MenuRules::Enables& on, bool compact) {
    AppState& state = app.state;
    // Menu items that have shortcuts run through runShortcutAction, so the key and the menu take
    // the same path.
    if (ImGui::MenuItem(trLabel("Open..."), keysOf(A::Open))) ShortcutDispatch::runShortcutAction(app, A::Open);
    drawRecentMenu(bar, app);
    // Reload only raises a request; the reload itself happens outside the menu.
    if (ImGui::MenuItem(trLabel("Reload"), keysOf(A::Reload), false, on.reload)) state.requests.reloadRequested = true;
    if (!on.reload) helpOnHover("Open a file first.");
    // Auto-reload is stored as an undoable document setting, not as a plain preference.
    if (ImGui::MenuItem(trLabel("Auto-reload"), nullptr, state.liveReimport))
        MenuRules::documentSettingStep(state.document, documentSettingsRefs(state),
                                       app.undoHistory, "Auto-reload",
                                       [&] { state.liveReimport = !state.liveReimport; });
    helpOnHover("Reload when the source file changes on disk.");
    ImGui::Separator();
    if (compact) {
        if (Widgets::beginMenuStyled(trLabel("Export"))) {
            drawExportItems(app, on);
            ImGui::EndMenu();
        }
        if (Widgets::beginMenuStyled(trLabel("Export Options"))) {
            drawExportOptions(bar, app, on);
            ImGui::EndMenu();
        }
    } else {
        drawExportItems(app, on);
        ImGui::Separator();
        drawExportOptions(bar, app, on);
    }
    ImGui::Separator();
    if (ImGui::MenuItem(trLabel("Open Project..."))) {
        // A fresh OpenContext is taken from the application for each click.
        OpenContext context = app.openContext();
        openProjectWithDialog(context);
    }
    // The label depends on whether the document is dirty.
    if (ImGui::MenuItem(MenuRules::saveProjectLabel(state.document.dirty).c_str(), keysOf(A::SaveProject), false,
                        on.saveProject))
        ShortcutDispatch::runShortcutAction(app, A::SaveProject);
    if (!on.saveProject) helpOnHover("Open a file first.");
    if (ImGui::MenuItem(trLabel("Save Project As..."), keysOf(A::SaveProjectAs), false, on.saveProject))
        ShortcutDispatch::runShortcutAction(app, A::SaveProjectAs);
    if (!on.saveProject) helpOnHover("Open a file first.");
    if (ImGui::MenuItem(trLabel("Close"), nullptr, false, on.close)) {
        OpenContext context = app.openContext();
        closeDocument(context);
    }
    ImGui::Separator();
    // Quit goes through confirmQuitWhileBusy instead of exiting at once.
    if (ImGui::MenuItem(trLabel("Quit"), keysOf(A::Quit))) confirmQuitWhileBusy(state);
}

void drawEditMenu(Application& app, const MenuRules::Enables& on) {
    AppState& state = app.state;
    const TextureEntry* active = activeTextureEntry(state.document);
    // Undo and Redo are enabled only when their stack is non-empty. Their labels come from the
    // undo history.
    if (ImGui::MenuItem(undoMenuLabel(app.undoHistory).c_str(), keysOf(A::Undo), false, !app.undoHistory.undo.empty()))
        undo(textureEditRefs(state, app.undoHistory), documentSettingsRefs(state), state.services, app.paletteLibrary);
    if (ImGui::MenuItem(redoMenuLabel(app.undoHistory).c_str(), keysOf(A::Redo), false, !app.undoHistory.redo.empty()))
        redo(textureEditRefs(state, app.undoHistory), documentSettingsRefs(state), state.services, app.paletteLibrary);
    if (ReplaceImage::menuItemShown(state.document)) {
        ImGui::Separator();
        if (ImGui::MenuItem(tr("Replace Image...###replaceimage"), nullptr, false,
                            ReplaceImage::menuItemEnabled(state.document)))
            ReplaceImage::chooseReplacementImage(state.document, state.services, active->materialIndex,
                                                 active->mapType);
    }
    if (active) {
        ImGui::Separator();
        const std::string label = std::string(tr("Reset Settings")) + "###resetsettings";
        // Reset Settings is disabled while the active texture is already at its defaults.
        if (ImGui::MenuItem(label.c_str(), nullptr, false, !isTextureAtDefaults(*active)))
            resetTextureSettings(textureEditRefs(state, app.undoHistory), app.paletteLibrary,
                                 state.document.activeTexture);
    }
    // The bulk actions appear only when the document has two or more textures.
    if (state.document.textures.size() >= 2) {
        ImGui::Separator();
        if (ImGui::MenuItem(trLabel("Apply to all textures")))
            applySettingsToAllTextures(state.document, state.activePaletteIndex, &app.undoHistory);
        const std::string label = std::string(tr("Reset All Textures")) + "###resetall";
        if (ImGui::MenuItem(label.c_str()))
            resetAllTextureSettings(textureEditRefs(state, app.undoHistory), documentSettingsRefs(state),
                                    app.paletteLibrary);
    }
    // The check mark mirrors colorsBaked, and a click passes its negation, so the item toggles
    // baking.
    if (MenuRules::bakeColorsShown(state.document) &&
        ImGui::MenuItem(trLabel("Bake colors to texture"), nullptr, state.document.colorsBaked))
        bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, app.undoHistory,
                        !state.document.colorsBaked);
    ImGui::Separator();
    // Paste is always enabled. It takes the recent-files reference, the prompts and the status
    // line.
    if (ImGui::MenuItem(tr("Paste Image###pasteimage"), keysOf(A::PasteImage)))
        ClipboardActions::pasteFromClipboard(state.document, state.recentFilesRef, state.prompts, state.status);
    if (ImGui::MenuItem(tr("Copy Image###copyimage"), keysOf(A::CopyImage), false, on.copyImage))
        ClipboardActions::copyToClipboard(state.document, state.exportOptions, state.afterProcessingActions,
                                          state.status);
    if (!on.copyImage) helpOnHover("Open a file first.");
    ImGui::Separator();
    // Both image tools share one window; the mode field chooses which tab it opens on.
    if (ImGui::MenuItem(tr("Perspective Rip...###perspectiverip"))) {
        state.windows.imageToolsOpen = true;
        state.windows.imageToolsMode = ImageToolsTab::PerspectiveRip;
    }
    helpOnHover("Pick four corners in an image and straighten what they enclose.");
    if (ImGui::MenuItem(tr("Crop and Rotate...###cropandrotate"), nullptr, false, on.cropAndRotate)) {
        state.windows.imageToolsOpen = true;
        state.windows.imageToolsMode = ImageToolsTab::CropAndRotate;
    }
    if (!on.cropAndRotate) helpOnHover("Open a file first.");
    ImGui::Separator();
    if (ImGui::MenuItem(tr("Palette Editor...###paletteeditor"), nullptr, false, on.paletteEditor))
        state.requests.paletteEditorRequested = true;
    if (!on.paletteEditor) helpOnHover("Open a file first.");
}

// Background, UI size and the window toggles change state directly, with no undo step.
void drawViewMenu(Application& app, const MenuRules::Enables& on) {
    AppState& state = app.state;
    if (Widgets::beginMenuStyled(trLabel("Background"))) {
        for (const auto& row : PreviewBackgrounds::all())
            if (ImGui::MenuItem(trLabel(row.label), nullptr, state.previewOptions.background == row.value))
                state.previewOptions.background = row.value;
        ImGui::EndMenu();
    }
    ThemeMenu::drawThemeMenu(ThemeMenu::themeUi(), state.status, state.theme);
    if (Widgets::beginMenuStyled(trLabel("UI Size"))) {
        // names[i] pairs with scales[i]. The check mark is an exact float comparison against these
        // same literals.
        const char* names[] = {"Auto", "75%", "100%", "125%", "150%", "200%"};
        const float scales[] = {0.0f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f};
        for (int i = 0; i < 6; ++i)
            if (ImGui::MenuItem(trLabel(names[i]), nullptr, state.uiPreferences.scale == scales[i]))
                state.uiPreferences.scale = scales[i];
        ImGui::EndMenu();
    }
    ThemeMenu::drawLanguageMenu(state.uiPreferences);
    ImGui::Separator();
    // The bool-pointer overload of MenuItem flips the window flag itself on click.
    ImGui::MenuItem(trLabel("Histogram"), nullptr, &state.windows.histogramOpen);
    ImGui::MenuItem(trLabel("Budget Estimate"), nullptr, &state.windows.budgetOpen);
    // Batch Rules is disabled without a loaded model, and the flag is left unchanged.
    ImGui::MenuItem(trLabel("Batch Rules"), nullptr, &state.windows.batchRulesOpen, state.document.modelLoaded);
    if (!state.document.modelLoaded) helpOnHover("Open a model first.");
    ImGui::Separator();
    if (ImGui::MenuItem(trLabel("Full Screen"), keysOf(A::FullScreen)))
        ShortcutDispatch::runShortcutAction(app, A::FullScreen);
    // The check mark reads focusViewActive, while a click only raises a toggle request.
    if (ImGui::MenuItem(tr("Focus View###focusview"), keysOf(A::FocusView), state.windows.focusViewActive,
                        on.focusView))
        state.requests.focusViewToggleRequested = true;
    if (ImGui::MenuItem(trLabel("Reset Layout"))) state.requests.resetLayoutRequested = true;
}

}  // namespace

// Works out the compact and narrow layouts from the main viewport, then pushes the style
// variables. The border is always removed, and under 700 units of width the vertical frame padding
// is raised to at least 7 units. pushed counts these pushes so one pop undoes them all.
void draw(MenuBarState& bar, Application& app) {
    AppState& state = app.state;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float fontSize = ImGui::GetFontSize();
    const bool compact =
        MenuRules::isCompactLayout(viewport->Size.x, viewport->Size.y, fontSize, ImGui::GetStyle().ItemSpacing.y);
    const bool narrow = viewport->Size.x < Widgets::units(700.0f);
    int pushed = 1;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    if (narrow) {
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padding.x, std::max(padding.y, Widgets::units(7.0f))));
        ++pushed;
    }
    ThemeMenu::ThemeUi& themes = ThemeMenu::themeUi();
    if (ImGui::BeginMainMenuBar()) {
        // The enable flags are computed once per frame, only when the bar is open, and shared by
        // every menu.
        const MenuRules::Enables on = MenuRules::enables(state.document, state.exportOptions);
        if (Widgets::beginMenuStyled(trLabel("File"))) {
            drawFileMenu(bar, app, on, compact);
            ImGui::EndMenu();
        }
        if (Widgets::beginMenuStyled(trLabel("Edit"))) {
            drawEditMenu(app, on);
            ImGui::EndMenu();
        }
        if (Widgets::beginMenuStyled(trLabel("View"))) {
            drawViewMenu(app, on);
            ImGui::EndMenu();
        }
        if (Widgets::beginMenuStyled(trLabel("Help"))) {
            ImGui::MenuItem(trLabel("Shortcuts"), keysOf(A::ShortcutsWindow), &state.windows.shortcutsOpen);
            if (ImGui::MenuItem(trLabel("About"))) themes.aboutRequested = true;
            ImGui::EndMenu();
        }
        ImGui::EndMainMenuBar();
    }
    // Pops every pushed style variable, whether or not the bar began, so the style stack stays
    // balanced.
    ImGui::PopStyleVar(pushed);
    // Given the frame count, the editor can tell whether it was drawn this frame, for example when
    // the File Names menu was closed, and commit its pending text if not.
    NameTemplateEditor::commitIfNotDrawn(bar.templateEditor, state.document, documentSettingsRefs(state),
                                         &app.undoHistory, ImGui::GetFrameCount());
    // These windows are drawn every frame after the bar ends, whether or not any menu opened.
    ThemeMenu::drawAboutWindow(themes);
    ShortcutsWindow::draw(bar.shortcutsWindow, state.windows, state.prompts);
    ThemeMenu::drawThemeEditor(themes, state.prompts, state.status, state.theme);
}

}  // namespace MainMenuBar
