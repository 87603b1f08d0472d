/*
 * Draws the palette library block: a search field with a "+" menu, filter chips, a clipped list
 * with a None row followed by the filtered palettes, and one modal dialog for paste-hex,
 * from-image and rename. Rows and menus mostly record requests on the panel (editRequest,
 * exportRequest and the like). draw clears these at the start of each frame, and
 * PaletteActions::serveRequests acts on them after the list, so a click is served in the frame it
 * happens. Arrow keys move panel.keyboardRow, which is kept apart from the active palette until
 * Enter selects it. update runs every frame to register the quit question, poll from-image work,
 * feed the hover preview and draw the editor window.
 */
#include "tools/palettes/palette_library_panel_ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/state/app_state.h"
#include "app/document/palette_import.h"
#include "palettes/palette_ops.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tools/palettes/palette_actions.h"
#include "tools/palettes/palette_editor_window.h"
#include "tools/palettes/palette_quit_guard.h"
#include "ui/widgets.h"

namespace PaletteLibraryPanelUi {

namespace {

using Widgets::unit;

// Builds ten vertices that alternate between the outer radius and 0.42 of it, stepping by 36
// degrees. k = 0 gives -90 degrees, the top point, because screen y grows downwards. A filled star
// is drawn as triangles and an outline as a closed one-pixel polyline.
void drawStar(ImDrawList* draw, ImVec2 centre, float radius, ImU32 colour, bool filled) {
    ImVec2 points[10];
    for (int k = 0; k < 10; ++k) {
        const float angle = float(k) * 3.14159265f / 5.0f - 3.14159265f / 2.0f;
        const float r = k % 2 == 0 ? radius : radius * 0.42f;
        points[k] = ImVec2(centre.x + std::cos(angle) * r, centre.y + std::sin(angle) * r);
    }
    // The star is concave: filled as its centre fanned to each point pair.
    if (filled) {
        for (int k = 0; k < 10; ++k) draw->AddTriangleFilled(centre, points[k], points[(k + 1) % 10], colour);
    } else {
        draw->AddPolyline(points, 10, colour, ImDrawFlags_Closed, 1.0f);
    }
}

// A negative index fails before the size_t cast, which would otherwise turn it into a huge value
// that could pass the size check.
bool validIndex(const PaletteLibrary& library, int index) {
    return index >= 0 && size_t(index) < library.palettes.size();
}

// Shared by the "+" popup, for the active palette, and by each row's context menu. An invalid
// index disables every item. A built-in palette (isUser false) can only be edited as a copy,
// duplicated or exported, while Rename and Delete stay disabled with a tooltip. Most items only
// record the index on the panel for serveRequests; Rename calls requestRename directly instead.
void drawRowMenu(PaletteLibraryPanel& panel, const PaletteLibrary& library, int index) {
    const bool valid = validIndex(library, index);
    const Palette* palette = valid ? &library.palettes[size_t(index)] : nullptr;
    const bool user = palette && palette->isUser;
    if (ImGui::MenuItem(trLabel(user || !palette ? "Edit..." : "Edit a copy..."), nullptr, false, valid))
        panel.editRequest = index;
    if (ImGui::MenuItem(trLabel("Duplicate"), nullptr, false, valid)) panel.duplicateRequest = index;
    if (Widgets::beginMenuStyled(trLabel("Export"), valid)) {
        for (const PaletteSaveForms::Row& row : PaletteSaveForms::all()) {
            // Each export form is enabled per palette, so one palette can allow some forms and not
            // others; only the .act form explains its disabled state.
            const bool enabled = palette && PaletteActions::exportTypeEnabled(*palette, row.value);
            if (ImGui::MenuItem(PaletteActions::paletteExportTypeLabel(row.value), nullptr, false, enabled)) {
                panel.exportRequest = index;
                panel.exportType = row.value;
            }
            if (row.value == PaletteSaveForm::Act && !enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                Widgets::tooltipText(tr("A .act file holds up to 256 colors."));
        }
        ImGui::EndMenu();
    }
    if (ImGui::MenuItem(trLabel("Rename..."), nullptr, false, user))
        PaletteActions::requestRename(panel, library, index);
    // IsItemHovered refers to the Rename item just drawn. AllowWhenDisabled is needed because that
    // item is disabled exactly when this tooltip applies.
    if (valid && !user && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        Widgets::tooltipText(tr("Built-in palettes keep their name. Duplicate first."));
    if (ImGui::MenuItem(trLabel("Delete"), nullptr, false, user)) panel.deleteRequest = index;
    if (valid && !user && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        Widgets::tooltipText(tr("Built-in palettes cannot be deleted."));
}

// The "+" button sits right of the search field. Its popup adds a palette by file import, pasted
// hex, the active texture or a blank new palette. It then repeats the row menu for
// state.activePaletteIndex, so the palette in use can be handled without finding its row.
void drawAddMenu(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo) {
    if (ImGui::Button("+")) ImGui::OpenPopup("##paletteadd");
    Widgets::helpTooltip("Add or change a palette");
    if (!ImGui::BeginPopup("##paletteadd")) return;
    if (ImGui::MenuItem(trLabel("Import file..."))) {
        // The file dialog is an optional service, and without it the item does nothing. An empty
        // path means the dialog was cancelled.
        if (state.services.openFileDialog) {
            const std::string path = state.services.openFileDialog(
                "Import Palette",
                {"*.hex", "*.gpl", "*.ase", "*.pal", "*.act", "*.aco", "*.txt", "*.png", "*.jpg", "*.jpeg", "*.bmp",
                 "*.tga"},
                "Palette Files", false);
            if (!path.empty()) importPaletteFile(textureEditRefs(state, undo), state.prompts, library, path);
        }
    }
    if (ImGui::MenuItem(trLabel("Paste hex...")))
        PaletteActions::requestDialog(panel, PaletteDialogKind::PasteHex, "Pasted Palette");
    const TextureEntry* texture = activeTextureEntry(state.document);
    // The item is disabled without an active texture, and a disabled MenuItem never returns true,
    // so *texture is only read when it is non-null.
    if (ImGui::MenuItem(trLabel("From image..."), nullptr, false, texture != nullptr))
        PaletteActions::requestDialog(panel, PaletteDialogKind::FromImage,
                                      PaletteLibraryPanels::fromImageDefaultName(*texture));
    if (ImGui::MenuItem(trLabel("New...")))
        PaletteEditors::open(panel.editor, PaletteEditorWindow::links(state, undo), library,
                             PaletteLibraryPanels::newPalette());
    ImGui::Separator();
    drawRowMenu(panel, library, state.activePaletteIndex);
    ImGui::EndPopup();
}

// Lays out one toggle per filter and wraps to a new line when the next chip would not fit. Exactly
// one filter is on at a time: a click sets panel.filter, and clicking the chip that is already on
// keeps it.
void drawChips(PaletteLibraryPanel& panel) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f * unit(), 2.0f * unit()));
    ImGui::PushID("palettefilter");
    bool first = true;
    for (const PaletteLibraryPanels::FilterRow& row : PaletteLibraryPanels::filters()) {
        const PaletteFilter filter = row.value;
        const char* label = row.label;
        if (!first) Widgets::sameLineIfFits(Widgets::toolbarToggleWidth(label));
        first = false;
        const bool on = panel.filter == filter;
        if (Widgets::toolbarToggle(label, on, row.tooltip)) panel.filter = filter;
        // The Favorites chip gets a star painted over its centre, filled in the text colour when
        // the filter is on, and outlined and dimmed when it is off.
        if (filter == PaletteFilter::Favorites) {
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            const ImGuiStyle& style = ImGui::GetStyle();
            drawStar(ImGui::GetWindowDrawList(), ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f),
                     0.36f * ImGui::GetFontSize(),
                     ImGui::GetColorU32(on ? style.Colors[ImGuiCol_Text] : style.Colors[ImGuiCol_TextDisabled]), on);
        }
    }
    ImGui::PopID();
    ImGui::PopStyleVar();
}

// Row 0 of the list, which chooses no palette. It shows as selected only when a texture is active
// and no palette is in use for it. The label is drawn through the draw list, 6 units in and
// centred vertically: with rowHeight 28 and font size 13 it sits 7.5 pixels below the top of the
// row.
void drawNoneRow(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo,
                 const TextureEntry* texture, bool inUse, float rowHeight) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (ImGui::Selectable("##none", texture && !inUse, 0, ImVec2(0.0f, rowHeight)))
        PaletteLibraryPanels::selectRow(panel, state.document, state.activePaletteIndex, state.livePreviewView, library, undo, nonePaletteRow);
    if (ImGui::IsItemHovered()) panel.hoveredRow = nonePaletteRow;
    Widgets::helpTooltip("No palette. Colors stay as they are unless Limit colors is on.");
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The keyboard cursor is an outline in the text colour, separate from the selection highlight,
    // so the arrow keys can browse without changing the palette until Enter.
    if (panel.keyboardRow == nonePaletteRow)
        draw->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::GetColorU32(ImGuiCol_Text));
    draw->AddText(ImVec2(at.x + 6.0f * unit(), at.y + (rowHeight - ImGui::GetFontSize()) * 0.5f),
                  ImGui::GetColorU32(ImGuiCol_Text), tr("None"));
}

// Draws one palette row over a full-width Selectable: the unsaved marker, the truncated name, the
// colour strip, the colour count and the favourite star. paletteRowLayout places these from the
// available width and the font size. Every position is an absolute screen coordinate taken from
// origin.
void drawRow(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo, int index,
             bool selected, float rowHeight) {
    if (!validIndex(library, index)) return;
    const Palette& palette = library.palettes[size_t(index)];
    ImGui::PushID(index);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    // AllowItemOverlap lets the star's InvisibleButton, submitted later over the same area, take
    // its own clicks instead of the row.
    if (ImGui::Selectable("##row", selected, ImGuiSelectableFlags_AllowItemOverlap, ImVec2(0.0f, rowHeight)))
        PaletteLibraryPanels::selectRow(panel, state.document, state.activePaletteIndex, state.livePreviewView, library, undo, index);
    const bool rowHovered = ImGui::IsItemHovered();
    if (rowHovered) panel.hoveredRow = index;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImGuiStyle& style = ImGui::GetStyle();
    if (panel.keyboardRow == index)
        draw->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::GetColorU32(ImGuiCol_Text));
    // The list pushes zero vertical item spacing so that rows touch. The menu restores the spacing
    // saved in drawList so its items are not cramped.
    if (ImGui::BeginPopupContextItem("##rowmenu")) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, panel.savedItemSpacingY));
        drawRowMenu(panel, library, index);
        ImGui::PopStyleVar();
        ImGui::EndPopup();
    }
    const float F = ImGui::GetFontSize();
    const bool unwritten = palette.isUser && library.isUnwritten(palette.id);
    // The layout measures text through the callback, which uses the current ImGui font.
    const PaletteLibraryPanels::PaletteRowLayout layout = PaletteLibraryPanels::paletteRowLayout(
        W, F, palette.colors.size(), unwritten, [](const char* text) { return ImGui::CalcTextSize(text).x; });
    const float S = F;
    const float textY = origin.y + (rowHeight - F) * 0.5f;
    const bool nameCut = Widgets::widerThan(palette.name, layout.nameWidth);
    // Kept for this session only: the marker of an unsaved document.
    if (unwritten)
        draw->AddCircleFilled(ImVec2(origin.x + layout.markerX, origin.y + rowHeight * 0.5f), 0.18f * F,
                              ImGui::GetColorU32(ImGuiCol_Text));
    ImGui::SetCursorScreenPos(ImVec2(origin.x + layout.nameX, textY));
    Widgets::truncatedText(palette.name.c_str(), layout.nameWidth);
    const float stripX = origin.x + layout.stripX;
    const float stripH = 14.0f * unit();
    const float stripY = origin.y + (rowHeight - stripH) * 0.5f;
    const float w = layout.cellWidth;
    const size_t n = palette.colors.size();
    // Cells sit side by side at cellWidth each. For example, with a cell width of 5, colour 3
    // covers stripX+15 to stripX+20. The loop draws nothing when the layout gives no width. Alpha
    // is forced to 255, so translucent colours show at full opacity.
    for (size_t i = 0; i < n && w > 0.0f; ++i) {
        const Color c = palette.colors[i];
        draw->AddRectFilled(ImVec2(stripX + float(i) * w, stripY), ImVec2(stripX + float(i + 1) * w, stripY + stripH),
                            IM_COL32(c.r, c.g, c.b, 255));
    }
    // The border uses stripLength from the layout and lies one pixel outside the strip on each
    // side.
    draw->AddRect(ImVec2(stripX - 1, stripY - 1), ImVec2(stripX + layout.stripLength + 1, stripY + stripH + 1),
                  ImGui::GetColorU32(ImGuiCol_Border));
    const std::string countText = std::to_string(n);
    const float countWidth = ImGui::CalcTextSize(countText.c_str()).x;
    // The count is right-aligned by subtracting its measured width from countRight.
    draw->AddText(ImVec2(origin.x + layout.countRight - countWidth, textY), ImGui::GetColorU32(ImGuiCol_TextDisabled),
                  countText.c_str());
    // The star.
    std::vector<std::string>& favorites = state.uiPreferences.favoritePalettes;
    const bool favorite = PaletteLibraryPanels::isFavorite(favorites, palette.id);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + layout.starX, origin.y + (rowHeight - S) * 0.5f));
    // The button is a font-sized square, and a click toggles the palette id in the favourites
    // preference list. favorite was read before the click, so the drawn star shows the change from
    // the next frame.
    if (ImGui::InvisibleButton("##star", ImVec2(S, S))) PaletteLibraryPanels::toggleFavorite(favorites, palette.id);
    const bool starHovered = ImGui::IsItemHovered();
    // Hovering the star shows its own tooltip instead of the row's. The row tooltip appears only
    // when it adds something: a cut-off name, an author or the unsaved note.
    if (starHovered) {
        panel.hoveredRow = index;
        Widgets::tooltipText(tr(favorite ? "Remove from favorites" : "Add to favorites"));
    } else if (rowHovered && (nameCut || !palette.author.empty() || unwritten)) {
        std::string text = palette.author.empty() ? palette.name : palette.name + "\n" + palette.author;
        if (unwritten) text += std::string("\n") + tr("Not saved to user data yet.");
        Widgets::tooltipText(text.c_str());
    }
    // The star is not drawn on rows that are neither favourite nor hovered. A hovered
    // non-favourite row shows a dimmed outline, and hovering the star itself brightens it.
    if (favorite || starHovered || rowHovered) {
        const ImU32 colour = ImGui::GetColorU32(favorite || starHovered ? style.Colors[ImGuiCol_Text]
                                                                        : style.Colors[ImGuiCol_TextDisabled]);
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        drawStar(draw, ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f), 0.38f * S, colour, favorite);
    }
    // The earlier SetCursorScreenPos calls left the cursor inside the row. Moving it to the row's
    // bottom makes the next row start exactly rowHeight lower, which matches the height the
    // clipper assumes.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + rowHeight));
    ImGui::PopID();
}

// Runs after the list child has ended and uses the focus measured inside it. A palette step
// requested elsewhere is consumed every frame and reset to 0, so it applies once; it also drops
// the keyboard cursor.
void handleListKeys(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo,
                    bool listFocused) {
    const int step = state.requests.paletteStep;
    state.requests.paletteStep = 0;
    if (step != 0) {
        panel.keyboardRow = noPaletteRow;
        PaletteLibraryPanels::stepPalette(panel, state.document, state.activePaletteIndex, library, undo, step);
    }
    // Losing focus always drops the keyboard cursor. If a cursor was showing, Escape sets
    // focusListRequest, which puts focus on the list in the next frame.
    if (!listFocused) {
        if (panel.keyboardRow != noPaletteRow && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
            panel.focusListRequest = true;
        panel.keyboardRow = noPaletteRow;
        return;
    }
    // Arrow keys and Enter are ignored while a text field wants input.
    if (ImGui::GetIO().WantTextInput) return;
    // The arrow keys repeat while held. Enter does not repeat, so holding it selects only once.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)))
        PaletteLibraryPanels::moveKeyboardRow(panel, state.document, 1);
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)))
        PaletteLibraryPanels::moveKeyboardRow(panel, state.document, -1);
    if (panel.keyboardRow != noPaletteRow && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                             ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false))) {
        const int row = panel.keyboardRow;
        PaletteLibraryPanels::selectRow(panel, state.document, state.activePaletteIndex, state.livePreviewView, library, undo, row);
        panel.keyboardRow = noPaletteRow;
    }
}

// Draws a bordered child of the given height. Row 0 is None, and each row r from 1 on is
// filteredRows[r - 1]. ImGuiListClipper submits only the visible rows at the fixed height R, so
// every row must advance the cursor by exactly R.
void drawList(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo, float height) {
    const TextureEntry* texture = activeTextureEntry(state.document);
    const bool inUse = texture && texture->edit.settings.paletteEnabled && texture->edit.paletteIndex >= 0;
    // Saved before zero vertical spacing is pushed, so the row context menus can restore the
    // normal value.
    panel.savedItemSpacingY = ImGui::GetStyle().ItemSpacing.y;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    // NoNav keeps ImGui's own keyboard navigation out of the list; handleListKeys handles the
    // arrow keys and Enter.
    ImGui::BeginChild("##palettelist", ImVec2(-1.0f, height), true, ImGuiWindowFlags_NoNav);
    // Focus is set inside the child so that SetWindowFocus targets the list and not the parent
    // window.
    if (panel.focusListRequest) {
        ImGui::SetWindowFocus();
        panel.focusListRequest = false;
    }
    const bool listFocused = ImGui::IsWindowFocused();
    const float R = 28.0f * unit();
    const int rows = int(panel.filteredRows.size()) + 1;
    ImGuiListClipper clipper;
    clipper.Begin(rows, R);
    // Scrolls to the keyboard row if one is set, and otherwise to the palette in use. Example:
    // filteredRows {4, 7, 9} with target 7 gives list row 2. A target that is filtered out, or -1,
    // gives row 0, the None row. ForceDisplayRangeByIndices makes the clipper draw that row even
    // when it is off screen. The request is cleared so the scroll happens once.
    if (panel.scrollToSelection) {
        int target = panel.keyboardRow != noPaletteRow ? panel.keyboardRow : inUse ? texture->edit.paletteIndex : -1;
        const auto it = std::find(panel.filteredRows.begin(), panel.filteredRows.end(), target);
        const int row = it == panel.filteredRows.end() ? 0 : int(it - panel.filteredRows.begin()) + 1;
        clipper.ForceDisplayRangeByIndices(row, row + 1);
        const float scroll = ImGui::GetScrollY();
        const float wanted = PaletteLibraryPanels::scrollToShowRow(row, R, ImGui::GetStyle().WindowPadding.y, height,
                                                                   scroll, ImGui::GetFontSize());
        if (wanted != scroll) ImGui::SetScrollY(wanted);
        panel.scrollToSelection = false;
    }
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            if (row == 0) {
                drawNoneRow(panel, state, library, undo, texture, inUse, R);
                continue;
            }
            // index is a library index, not a list position. The row shows as selected when it is
            // the palette the active texture uses.
            const int index = panel.filteredRows[size_t(row - 1)];
            drawRow(panel, state, library, undo, index, inUse && index == texture->edit.paletteIndex, R);
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    handleListKeys(panel, state, library, undo, listFocused);
}

// One modal serves paste-hex, from-image and rename, chosen by panel.dialogKind. The visible title
// changes with the kind, while the "###palettedialog" suffix keeps the popup id fixed, so
// OpenPopup and BeginPopupModal always match.
void drawDialog(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo) {
    // The open request is a one-frame flag, so OpenPopup is called once, from the same ID stack as
    // BeginPopupModal below.
    if (panel.openDialogRequest) {
        ImGui::OpenPopup("###palettedialog");
        panel.openDialogRequest = false;
    }
    const char* title = "Palette";
    switch (panel.dialogKind) {
    case PaletteDialogKind::PasteHex: title = "Paste hex"; break;
    case PaletteDialogKind::FromImage: title = "Palette from image"; break;
    case PaletteDialogKind::Rename: title = "Rename palette"; break;
    case PaletteDialogKind::None: break;
    }
    const std::string label = std::string(tr(title)) + "###palettedialog";
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(label.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    const float u = unit();
    // Focus goes to the name field only when the modal first appears, so later frames do not take
    // focus from other fields.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(420.0f * u);
    // The name and hex fields edit fixed-size buffers in place, and ImGui stops input at the
    // buffer size.
    ImGui::InputTextWithHint("##name", tr("Name"), panel.dialogName.data(), panel.dialogName.size());
    if (panel.dialogKind == PaletteDialogKind::PasteHex) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f * u);
        ImGui::TextWrapped("%s", tr("One color per line: FF0000, #00FF00, or 0000ff."));
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        ImGui::InputTextMultiline("##hex", panel.dialogHex.data(), panel.dialogHex.size(),
                                  ImVec2(420.0f * u, 10.0f * ImGui::GetFontSize()));
        // The pasted text is parsed every frame for a live preview. The preview shows the colour
        // count, swatches 26 to a line with each hex code on hover, and how many lines were
        // skipped. Nothing is shown while no line parses.
        int skipped = 0;
        const std::vector<Color> colors = parseHexColorLines(panel.dialogHex.data(), skipped);
        if (!colors.empty()) {
            ImGui::TextUnformatted(formatText("%d colors", int(colors.size())).c_str());
            const float size = 14.0f * u;
            for (size_t i = 0; i < colors.size(); ++i) {
                // A new line of swatches starts at i = 0, 26, 52 and so on.
                if (i % 26 != 0) ImGui::SameLine(0.0f, 1.0f);
                const Color c = colors[i];
                ImGui::PushID(int(i));
                ImGui::ColorButton("##c", ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f),
                                   ImGuiColorEditFlags_NoTooltip, ImVec2(size, size));
                if (ImGui::IsItemHovered())
                    Widgets::tooltipText(formatText("#%02X%02X%02X", c.r, c.g, c.b).c_str());
                ImGui::PopID();
            }
            if (skipped > 0) ImGui::TextDisabled("%s", formatText("%d lines skipped", skipped).c_str());
        }
    } else if (panel.dialogKind == PaletteDialogKind::FromImage) {
        Widgets::sliderRow("Colors", panel.fromImageColors, 2, 256, 16, "%d", nullptr);
        // The all-textures checkbox appears only when the document has more than one texture.
        if (state.document.textures.size() > 1)
            Widgets::styledCheckbox("All textures", panel.fromImageAllTextures);
    }
    ImGui::Spacing();
    // dialogBlockReason returns null when the dialog can be confirmed. Otherwise its text becomes
    // the tooltip of the disabled button.
    const char* reason = PaletteActions::dialogBlockReason(panel);
    const bool canConfirm = reason == nullptr;
    ImGui::BeginDisabled(!canConfirm);
    const char* confirmLabel = panel.dialogKind == PaletteDialogKind::Rename ? "Rename" : "Add";
    bool confirm = Widgets::accentButton(confirmLabel,
                                         ImVec2(std::max(90.0f * u, Widgets::buttonWidth(confirmLabel)), 0.0f));
    ImGui::EndDisabled();
    if (!canConfirm && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Widgets::tooltipText(tr(reason));
    ImGui::SameLine();
    const bool cancel =
        ImGui::Button(trLabel("Cancel"), ImVec2(std::max(90.0f * u, Widgets::buttonWidth("Cancel")), 0.0f));
    // Enter confirms every dialog kind except paste-hex, where Enter adds new lines in the
    // multiline field.
    if (canConfirm && panel.dialogKind != PaletteDialogKind::PasteHex &&
        (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)))
        confirm = true;
    if (confirm && canConfirm) {
        PaletteActions::confirmDialog(panel, PaletteEditorWindow::links(state, undo), library);
        ImGui::CloseCurrentPopup();
    } else if (cancel || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        panel.dialogKind = PaletteDialogKind::None;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

// Runs the panel's steps in an order the requests rely on. The result and request indices are
// cleared first, so a request lasts one frame. Menus and rows set requests while they draw. The
// filter is refreshed after the search field and chips, so a change shows in this frame's list.
// serveRequests then acts on the requests, and the dialog is drawn last.
bool draw(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo, float listHeight) {
    panel.changed = false;
    panel.duplicateRequest = panel.deleteRequest = panel.editRequest = panel.exportRequest = -1;
    const float plusWidth = Widgets::buttonWidth("+");
    // The search field takes the width left beside the "+" button and is never narrower than 1
    // pixel.
    ImGui::SetNextItemWidth(
        std::max(1.0f, ImGui::GetContentRegionAvail().x - plusWidth - ImGui::GetStyle().ItemSpacing.x));
    ImGui::InputTextWithHint("##palettesearch", tr("Search palettes"), panel.searchText.data(),
                             panel.searchText.size());
    ImGui::SameLine();
    drawAddMenu(panel, state, library, undo);
    drawChips(panel);
    PaletteLibraryPanels::refreshFilter(panel, state.uiPreferences, library);
    drawList(panel, state, library, undo, listHeight);
    PaletteActions::serveRequests(panel, PaletteEditorWindow::links(state, undo), state.services, library);
    drawDialog(panel, state, library, undo);
    return panel.changed;
}

// Runs every frame, whether or not the panel is drawn. The quit question is registered once for
// the tool. Its lambda keeps raw pointers to panel, state, library and undo, so those objects must
// stay at the same addresses for as long as the question can be asked.
void update(PaletteLibraryPanel& panel, AppState& state, PaletteLibrary& library, UndoHistory& undo) {
    if (!FocusedTools::hasQuitQuestion(state.focusedTool, ToolId::Palettes)) {
        PaletteLibraryPanel* owner = &panel;
        AppState* app = &state;
        PaletteLibrary* lib = &library;
        UndoHistory* history = &undo;
        FocusedTools::addQuitQuestion(
            state.focusedTool, ToolId::Palettes, [owner, app, lib, history](std::function<void()> resume) {
                return PaletteQuitGuard::check(*owner, PaletteEditorWindow::links(*app, *history), *lib,
                                               std::move(resume));
            });
    }
    // From-image work is polled every frame, even while the panel is hidden. The hover preview
    // gets the current time and whether the mouse or either wheel axis moved.
    PaletteLibraryPanels::pollFromImage(panel, textureEditRefs(state, undo), library);
    const ImGuiIO& io = ImGui::GetIO();
    PaletteLibraryPanels::HoverInput input;
    input.now = Clock::now();
    input.mouseMoved = io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f;
    input.wheelMoved = io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f;
    PaletteLibraryPanels::hoverPreview(panel, state.focusedTool, state.document, state.livePreviewView, library, input);
    // A request from elsewhere to open the editor is consumed here, once.
    if (state.requests.paletteEditorRequested) {
        state.requests.paletteEditorRequested = false;
        PaletteLibraryPanels::openEditorFromMenu(panel, PaletteEditorWindow::links(state, undo), library);
    }
    // The editor window is drawn from here, so it is drawn whether or not the panel is.
    PaletteEditorWindow::draw(panel.editor, state, library, undo);
}

}  // namespace PaletteLibraryPanelUi
