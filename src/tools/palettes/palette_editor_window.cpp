/*
 * Draws the palette editor window with Dear ImGui once per frame and turns clicks, drags and keys
 * into calls on PaletteEditorTools and the PaletteEditorDocument. draw lays out a left column of
 * tool buttons and the swatch grid, a right column with the colour picker, and the save bar below;
 * keys are handled last. Per-frame state lives in the PaletteEditor record. The swatch grid stores
 * its column count and focus for the arrow keys, the drag flag and pending press connect
 * pressSwatch to the drop, and pickActive ties the Pick button to the image's colour pick. The
 * working colours are posted to the live preview at the start and end of each frame.
 */
#include "tools/palettes/palette_editor_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/state/app_state.h"
#include "app/view/image_view_rules.h"
#include "core/color_math.h"
#include "palettes/palette_ops.h"
#include "platform/text.h"
#include "tools/palettes/palette_editor_tools.h"
#include "ui/widgets.h"

namespace PaletteEditorWindow {

namespace {

using PaletteEditorTools::PickerSource;
using Widgets::unit;

// Alpha is dropped: swatches and strips always draw opaque.
ImU32 opaque(Color c) { return IM_COL32(c.r, c.g, c.b, 255); }

// Splits the available width into one cell per colour, with floored edges so neighbouring cells
// meet without gaps. 3 colours over 100 pixels span 0-33, 33-66 and 66-100.
void drawColorStrip(const std::vector<Color>& colors) {
    if (colors.empty()) return;
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = 16.0f * unit();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float n = float(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        const float x0 = std::floor(at.x + float(i) * width / n);
        const float x1 = std::floor(at.x + float(i + 1) * width / n);
        draw->AddRectFilled(ImVec2(x0, at.y), ImVec2(x1, at.y + height), opaque(colors[i]));
    }
    draw->AddRect(ImVec2(at.x - 1, at.y - 1), ImVec2(at.x + width + 1, at.y + height + 1),
                  ImGui::GetColorU32(ImGuiCol_Border));
    // The draw list does not move the cursor, so the Dummy reserves the strip's space in the
    // layout.
    ImGui::Dummy(ImVec2(width, height));
}

// Keeps a button on the line of the previous item when it fits.
void flowButton(const char* label, bool first) {
    if (!first) Widgets::sameLineIfFits(Widgets::buttonWidth(label));
}

// A disabled button shows disabledHelp when one is given; otherwise help, if any, is attached as a
// help tooltip.
bool toolButton(const char* label, bool enabled, bool first, const char* disabledHelp = nullptr,
                const char* help = nullptr) {
    flowButton(label, first);
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button(trLabel(label));
    ImGui::EndDisabled();
    if (!enabled && disabledHelp) {
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Widgets::tooltipText(tr(disabledHelp));
    } else if (help) {
        Widgets::helpTooltip(help);
    }
    return pressed;
}

void drawTools(PaletteEditor& editor, AppState& state, PaletteLibrary& library) {
    PaletteEditorDocument& doc = editor.document;
    const int count = int(doc.colors.size());
    if (toolButton("Undo", !doc.undoStack.empty(), true)) doc.undo();
    if (toolButton("Redo", !doc.redoStack.empty(), false)) doc.redo();
    // The full-palette note is the only disabled reason given; with nothing selected the button is
    // just greyed.
    if (toolButton("Duplicate", PaletteEditorTools::canDuplicate(doc), false,
                   count >= 256 ? "The palette is full at 256 colors." : nullptr))
        doc.duplicateSelected();
    if (toolButton("Delete", PaletteEditorTools::canDelete(doc), false, "A palette needs at least 2 colors."))
        doc.deleteSelected();
    // Sort starts a new row (first is true), and the remaining buttons flow after it.
    if (toolButton("Sort", true, true)) ImGui::OpenPopup("##sort");
    if (toolButton("Near-duplicates", true, false)) ImGui::OpenPopup("##clean");
    if (toolButton("Ramp", true, false, nullptr, "Replace the selected color with a ramp through it, dark to light."))
        ImGui::OpenPopup("##ramp");
    // Each opening resets the target to half the colour count, so the preview starts from a fresh
    // reduction.
    if (toolButton("Reduce", true, false)) {
        editor.reduceTarget = PaletteEditorTools::reduceRange(count).start;
        ImGui::OpenPopup("##reduce");
    }
    if (toolButton("Merge", true, false, nullptr, "Add the colors of another palette.")) {
        ImGui::OpenPopup("##merge");
    }
    if (toolButton("Paste", true, false, nullptr, "Add colors from text.")) ImGui::OpenPopup("##paste");

    if (ImGui::BeginPopup("##sort")) {
        for (const auto& row : PaletteSortModes::all())
            if (ImGui::MenuItem(trLabel(row.label))) doc.sortColors(row.value);
        ImGui::EndPopup();
    }
    // SetNextWindowSize applies only to the next window begun, so it is repeated before each
    // popup.
    const float popupWidth = 320.0f * unit();
    ImGui::SetNextWindowSize(ImVec2(popupWidth, 0.0f));
    if (ImGui::BeginPopup("##clean")) {
        Widgets::sliderRow("Distance", editor.nearDistance, 0.0f, 0.2f, 0.02f, "%.3f",
                           "How close two colors must be to count as one. 0 finds exact matches.");
        // Called every frame, but toolPreview recomputes only when the distance or the colours
        // change.
        const std::vector<Color>& kept = PaletteEditorTools::toolPreview(editor, PaletteToolPreview::NearDuplicates, editor.nearDistance);
        drawColorStrip(kept);
        const int removing = count - int(kept.size());
        ImGui::TextDisabled("%s", formatText("Colors to remove: %d", removing).c_str());
        ImGui::BeginDisabled(removing < 1);
        if (Widgets::accentButton("Remove")) {
            PaletteEditorTools::removeNear(editor, state.status, editor.nearDistance);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        ImGui::EndPopup();
    }
    ImGui::SetNextWindowSize(ImVec2(popupWidth, 0.0f));
    if (ImGui::BeginPopup("##ramp")) {
        const int largest = PaletteEditorTools::largestRamp(count);
        // The colour count can change while the popup is open, so the stored ramp length is
        // clamped again each frame.
        editor.rampCount = std::clamp(editor.rampCount, 2, largest);
        Widgets::sliderRow("Colors", editor.rampCount, 2, largest, 8, "%d", nullptr);
        Widgets::sliderRow("Hue shift", editor.rampHueShift, -180.0f, 180.0f, 20.0f, "%.0f",
                           "Degrees of hue from the dark end to the light end.");
        const bool possible = PaletteEditorTools::rampPossible(doc);
        if (possible) drawColorStrip(makeColorRamp(doc.colors[size_t(doc.anchor)], editor.rampCount,
                                                   editor.rampHueShift));
        ImGui::BeginDisabled(!possible);
        if (Widgets::accentButton("Add ramp")) {
            PaletteEditorTools::addRamp(editor);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        // IsItemHovered here refers to the Add ramp button just drawn.
        if (!possible && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            Widgets::tooltipText(tr("The palette is full at 256 colors."));
        ImGui::EndPopup();
    }
    ImGui::SetNextWindowSize(ImVec2(popupWidth, 0.0f));
    if (ImGui::BeginPopup("##reduce")) {
        const int largest = PaletteEditorTools::reduceRange(count).maximum;
        editor.reduceTarget = std::clamp(editor.reduceTarget, 2, largest);
        Widgets::sliderRow("Colors", editor.reduceTarget, 2, largest, largest, "%d",
                           "Merges the closest colors until this many remain.");
        drawColorStrip(PaletteEditorTools::toolPreview(editor, PaletteToolPreview::Reduce, float(editor.reduceTarget)));
        // Reduce is disabled unless the target is below the current count, matching reduceTo.
        ImGui::BeginDisabled(editor.reduceTarget >= count);
        if (Widgets::accentButton("Reduce")) {
            PaletteEditorTools::reduceTo(editor, editor.reduceTarget);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        ImGui::EndPopup();
    }
    ImGui::SetNextWindowSize(ImVec2(popupWidth, popupWidth));
    if (ImGui::BeginPopup("##merge")) {
        // The search is cleared and focused each time the popup opens.
        if (ImGui::IsWindowAppearing()) {
            editor.mergeSearch.fill('\0');
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::InputTextWithHint("##search", tr("Search palettes"), editor.mergeSearch.data(),
                                 editor.mergeSearch.size());
        // search returns indices into library.palettes. The clipper submits only the visible rows,
        // so long libraries stay cheap.
        const std::vector<int> matches = library.search(editor.mergeSearch.data());
        ImGui::BeginChild("##list", ImVec2(0, 0), true);
        ImGuiListClipper clipper;
        clipper.Begin(int(matches.size()));
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                const Palette& palette = library.palettes[size_t(matches[size_t(row)])];
                // The row index scopes the ID, so palettes with the same name still get separate
                // selectables.
                ImGui::PushID(row);
                if (ImGui::Selectable(Widgets::nameItemLabel(palette.name).c_str())) {
                    PaletteEditorTools::mergeColors(editor, state.status, palette.colors);
                    ImGui::CloseCurrentPopup();
                }
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
        ImGui::EndPopup();
    }
    ImGui::SetNextWindowSize(ImVec2(popupWidth, 0.0f));
    if (ImGui::BeginPopup("##paste")) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        ImGui::TextWrapped("%s", tr("One color per line: FF0000, #00FF00, or 0000ff."));
        ImGui::PopStyleColor();
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        ImGui::InputTextMultiline("##hex", editor.pasteText.data(), editor.pasteText.size(),
                                  ImVec2(-1.0f, 8.0f * ImGui::GetFontSize()));
        int skipped = 0;
        // The text is parsed every frame to show the strip and the skipped count; pasteColors
        // parses it again when the button is pressed.
        const std::vector<Color> colors = parseHexColorLines(editor.pasteText.data(), skipped);
        drawColorStrip(colors);
        if (skipped > 0) ImGui::TextDisabled("%s", formatText("Lines skipped: %d", skipped).c_str());
        ImGui::BeginDisabled(colors.empty());
        if (Widgets::accentButton("Add colors")) {
            PaletteEditorTools::pasteColors(editor, state.status);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        ImGui::EndPopup();
    }
}

void drawSwatches(PaletteEditor& editor) {
    PaletteEditorDocument& doc = editor.document;
    // NoNav keeps ImGui's keyboard navigation off the grid so the arrow keys reach handleKeys,
    // which checks swatchesFocused.
    ImGui::BeginChild("##swatches", ImVec2(0, 0), true, ImGuiWindowFlags_NoNav);
    editor.swatchesFocused = ImGui::IsWindowFocused();
    const int count = int(doc.colors.size());
    // Cells shrink from 28 to 20 units past 80 colours. e is the gap and h the pitch used for
    // layout, drop slots and scrolling.
    const float g = (count <= 80 ? 28.0f : 20.0f) * unit();
    const float e = 2.0f * unit();
    const float h = g + e;
    // The last column needs no trailing gap, so one gap is added before dividing: 298 units of
    // width with pitch 30 give 10 columns.
    editor.columns = std::max(1, int(std::floor((ImGui::GetContentRegionAvail().x + e) / h)));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImGuiIO& io = ImGui::GetIO();
    // The loop runs one past the last colour. That cell holds the + button and ends the loop.
    for (int i = 0; i <= count; ++i) {
        const ImVec2 at(origin.x + float(i % editor.columns) * h, origin.y + float(i / editor.columns) * h);
        ImGui::SetCursorScreenPos(at);
        ImGui::PushID(i);
        if (i == count) {
            ImGui::BeginDisabled(count >= 256);
            if (ImGui::Button("+##addcolor", ImVec2(g, g))) PaletteEditorTools::addColor(editor);
            ImGui::EndDisabled();
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                Widgets::tooltipText(tr(count >= 256 ? "The palette is full at 256 colors."
                                                     : "Add a copy of the selected color. Ctrl-click and Shift-click "
                                                       "select several. Drag to reorder."));
            ImGui::PopID();
            break;
        }
        ImGui::InvisibleButton("##swatch", ImVec2(g, g));
        const Color color = doc.colors[size_t(i)];
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        draw->AddRectFilled(a, b, opaque(color));
        if (size_t(i) < doc.selected.size() && doc.selected[size_t(i)]) {
            // Selected swatches get a black border outside and a white one inside. Both are
            // thicker for the anchor, the swatch the picker edits.
            const float t = i == doc.anchor ? 2.0f : 1.0f;
            const float out = 1.0f + t * 0.5f;
            draw->AddRect(ImVec2(a.x - out, a.y - out), ImVec2(b.x + out, b.y + out), IM_COL32(0, 0, 0, 255), 0.0f, 0,
                          t + 1.0f);
            draw->AddRect(ImVec2(a.x + t * 0.5f, a.y + t * 0.5f), ImVec2(b.x - t * 0.5f, b.y - t * 0.5f),
                          IM_COL32(255, 255, 255, 255), 0.0f, 0, t);
        } else {
            draw->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border));
        }
        // Ctrl and Super both count as the toggle modifier.
        if (ImGui::IsItemActivated())
            PaletteEditorTools::pressSwatch(editor, i, io.KeyShift, io.KeyCtrl || io.KeySuper);
        // A drag starts only after the pointer moves 4 units with the swatch held, so a plain
        // click still selects.
        if (ImGui::IsItemActive() && !editor.dragging && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 4.0f * unit()))
            editor.dragging = true;
        if (ImGui::IsItemHovered() && !editor.dragging) Widgets::tooltipText(colorToHex(color).c_str());
        ImGui::PopID();
    }
    // One row below the "+" button's row.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + float(count / editor.columns + 1) * h));
    // The Dummy extends the content below the grid so the scrollbar reaches the last row.
    ImGui::Dummy(ImVec2(1.0f, e));
    if (editor.dragging) {
        const ImVec2 mouse = io.MousePos;
        // The drop slot comes from the pointer's position relative to the grid origin, with the
        // cell-plus-gap pitch.
        const int slot = PaletteEditorTools::dropSlot(mouse.x - origin.x, mouse.y - origin.y, h, editor.columns, count);
        int cell = slot;
        float x = origin.x + float(cell % editor.columns) * h - e * 0.5f;
        // A slot at the start of a row (other than 0) draws its bar at the right end of the row
        // above, next to the swatch it follows. With 10 columns, slot 10 draws after cell 9.
        if (cell % editor.columns == 0 && cell > 0) {
            cell -= 1;
            x = origin.x + float(cell % editor.columns + 1) * h - e * 0.5f;
        }
        const float y = origin.y + float(cell / editor.columns) * h - 1.0f;
        draw->AddRectFilled(ImVec2(x - 2.5f, y - 1), ImVec2(x + 2.5f, y + g + 3), IM_COL32(0, 0, 0, 255));
        draw->AddRectFilled(ImVec2(x - 1.5f, y), ImVec2(x + 1.5f, y + g + 2), IM_COL32(255, 255, 255, 255));
        const float top = ImGui::GetWindowPos().y, bottom = top + ImGui::GetWindowSize().y;
        // Holding the pointer within half a cell of the child's top or bottom scrolls by a quarter
        // pitch per frame.
        if (mouse.y < top + g * 0.5f) ImGui::SetScrollY(ImGui::GetScrollY() - h * 0.25f);
        else if (mouse.y > bottom - g * 0.5f) ImGui::SetScrollY(ImGui::GetScrollY() + h * 0.25f);
        // Releasing the button drops the selection at the slot. The pending press is cleared so
        // the release does not also collapse the selection.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            doc.moveSelection(slot);
            editor.dragging = false;
            editor.pendingSingleSelect = -1;
        }
    } else if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && editor.pendingSingleSelect >= 0) {
        PaletteEditorTools::releaseSwatch(editor, false);
    }
    ImGui::EndChild();
}

void drawPicker(PaletteEditor& editor, AppState& state) {
    PaletteEditorDocument& doc = editor.document;
    if (doc.anchor < 0 || size_t(doc.anchor) >= doc.colors.size()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        ImGui::TextWrapped("%s", tr("Add a color to start."));
        ImGui::PopStyleColor();
        return;
    }
    Color color = doc.colors[size_t(doc.anchor)];
    // Moving the anchor captures revertColor, the colour the swatch had when the picker reached
    // it. A change from elsewhere (undo, a pick) resyncs the controls but keeps that revert
    // colour.
    if (doc.anchor != editor.pickerIndex) {
        editor.pickerIndex = doc.anchor;
        editor.revertColor = color;
        PaletteEditorTools::syncPicker(editor, color, PickerSource::Elsewhere);
    } else if (!(color == editor.pickerColor)) {
        PaletteEditorTools::syncPicker(editor, color, PickerSource::Elsewhere);
    }
    const long selected = std::count(doc.selected.begin(), doc.selected.end(), 1);
    if (selected < 2) {
        ImGui::TextUnformatted(formatText("Color %d of %d", doc.anchor + 1, int(doc.colors.size())).c_str());
    } else {
        ImGui::TextUnformatted(formatText("Selected: %d", int(selected)).c_str());
        Widgets::helpTooltip("The picker edits the color with the thick outline.");
    }
    const float frame = ImGui::GetFrameHeight();
    const float spare =
        ImGui::GetContentRegionAvail().x - Widgets::buttonWidth("Pick") - ImGui::GetStyle().ItemSpacing.x;
    const float barWidth = std::max(40.0f * unit(), spare);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImGui::InvisibleButton("##revert", ImVec2(barWidth * 0.5f, frame));
    // The left half of the bar is the revert button; the right half only shows the current colour.
    if (ImGui::IsItemClicked()) doc.setSelectedColor(editor.revertColor, false);
    Widgets::helpTooltip("Click to go back to this color.");
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::Dummy(ImVec2(barWidth * 0.5f, frame));
    draw->AddRectFilled(at, ImVec2(at.x + barWidth * 0.5f, at.y + frame), opaque(editor.revertColor));
    draw->AddRectFilled(ImVec2(at.x + barWidth * 0.5f, at.y), ImVec2(at.x + barWidth, at.y + frame), opaque(color));
    draw->AddRect(at, ImVec2(at.x + barWidth, at.y + frame), ImGui::GetColorU32(ImGuiCol_Border));
    ImGui::SameLine();
    // The Pick button shows pressed only while this editor's pick is still pending in the focused
    // tool.
    const bool pending = editor.pickActive && FocusedTools::picking(state.focusedTool);
    if (pending) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyle().Colors[ImGuiCol_ButtonActive]);
    const bool pickClicked = ImGui::Button(trLabel("Pick"));
    if (pending) ImGui::PopStyleColor();
    const bool hasTexture = activeTextureEntry(state.document) != nullptr;
    Widgets::helpTooltip(hasTexture ? "Take a color from the image preview. Esc cancels." : "Open an image first.");
    // Without an active texture the click does nothing, and the tooltip says why.
    if (pickClicked && hasTexture) {
        editor.pickActive = true;
        if (state.document.modelLoaded) state.requests.focusWindowRequest = "Image###Image";
        PaletteEditor* target = &editor;
        // The callback keeps a raw pointer to the editor, which the links' comment says lives as
        // long as the program. It ignores a pick that arrives after the editor closed or lost its
        // anchor, and it keeps the anchor's alpha.
        ImageView::beginColorPick(state.focusedTool, state.status, [target](Color picked) {
            target->pickActive = false;
            PaletteEditorDocument& d = target->document;
            if (!target->open || d.anchor < 0 || size_t(d.anchor) >= d.colors.size()) return;
            picked.a = d.colors[size_t(d.anchor)].a;
            d.setSelectedColor(picked, false);
        });
    }
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::ColorPicker3("##picker", editor.pickerRgb.data(),
                            ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoInputs |
                                ImGuiColorEditFlags_NoSidePreview | ImGuiColorEditFlags_NoSmallPreview |
                                ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_NoTooltip)) {
        // Rounds to the nearest byte: 0.5 gives 128.
        const auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        const Color next{channel(editor.pickerRgb[0]), channel(editor.pickerRgb[1]), channel(editor.pickerRgb[2]),
                         color.a};
        doc.setSelectedColor(next, true);
        // Square keeps pickerRgb as the square left it, not the 8-bit rounding.
        PaletteEditorTools::syncPicker(editor, next, PickerSource::Square);
    }
    // The slider rows start from the current colour. Each change rebuilds the colour from all
    // three channels and updates color, so a later row in the same frame builds on it.
    int rgb[3] = {color.r, color.g, color.b};
    const int revert[3] = {editor.revertColor.r, editor.revertColor.g, editor.revertColor.b};
    const char* names[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c) {
        // The revert colour's channels go where the tool popups pass their starting values.
        if (Widgets::sliderRow(names[c], rgb[c], 0, 255, revert[c], "%d", nullptr)) {
            const Color next{uint8_t(std::clamp(rgb[0], 0, 255)), uint8_t(std::clamp(rgb[1], 0, 255)),
                             uint8_t(std::clamp(rgb[2], 0, 255)), color.a};
            doc.setSelectedColor(next, true);
            PaletteEditorTools::syncPicker(editor, next, PickerSource::Elsewhere);
            color = next;
        }
    }
    const Hsv revertHsv = rgbToHsv(editor.revertColor);
    // The HSV rows read the editor's stored hue, saturation and value rather than the colour, so a
    // grey keeps the hue last set. S and V are shown as 0..100.
    int hsv[3] = {int(std::lround(editor.hue)), int(std::lround(editor.saturation * 100.0f)),
                  int(std::lround(editor.value * 100.0f))};
    const int hsvRevert[3] = {int(std::lround(revertHsv.h)), int(std::lround(revertHsv.s * 100.0f)),
                              int(std::lround(revertHsv.v * 100.0f))};
    // "H" alone is the crop tab's height.
    const char* hsvNames[3] = {"H##hue", "S", "V"};
    const int hsvMax[3] = {360, 100, 100};
    for (int c = 0; c < 3; ++c) {
        if (Widgets::sliderRow(hsvNames[c], hsv[c], 0, hsvMax[c], hsvRevert[c], "%d", nullptr)) {
            editor.hue = float(hsv[0]);
            editor.saturation = float(hsv[1]) / 100.0f;
            editor.value = float(hsv[2]) / 100.0f;
            // The new colour keeps the current alpha. Syncing with HsvSliders leaves the stored
            // HSV exactly as the sliders set it.
            const Color next = hsvToRgb(Hsv{editor.hue, editor.saturation, editor.value}, color.a);
            doc.setSelectedColor(next, true);
            PaletteEditorTools::syncPicker(editor, next, PickerSource::HsvSliders);
            color = next;
        }
    }
    Widgets::labelColumn(trLabel("Hex"), nullptr, false, nullptr);
    ImGui::SetNextItemWidth(-1.0f);
    // Each edit that reads as a colour applies at once; unreadable text stays in the field.
    if (ImGui::InputText("##hexcolor", editor.hexText.data(), editor.hexText.size(),
                         ImGuiInputTextFlags_CharsNoBlank))
        PaletteEditorTools::applyHexText(editor);
    // Leaving the field rewrites its text from the anchor's actual colour, dropping any half-typed
    // text.
    if (ImGui::IsItemDeactivated())
        PaletteEditorTools::syncPicker(editor, doc.colors[size_t(doc.anchor)], PickerSource::Elsewhere);
}

void drawSaveBar(PaletteEditor& editor, AppState& state, PaletteLibrary& library, UndoHistory& undo) {
    // Without a paletteId there is no user palette to overwrite, so the button reads as saving a
    // new one.
    const char* saveLabel = editor.paletteId.empty() ? "Save as new" : "Save";
    const int count = int(editor.document.colors.size());
    const std::string countText = formatText("Colors: %d", count);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float countWidth = std::max(80.0f * unit(), ImGui::CalcTextSize(countText.c_str()).x);
    // The name field takes the width left after the count, Save, Cancel and three spacings, but
    // never less than 40 units.
    const float nameWidth = ImGui::GetContentRegionAvail().x - 3.0f * style.ItemSpacing.x -
                            Widgets::buttonWidth(saveLabel) - Widgets::buttonWidth("Cancel") - countWidth;
    ImGui::SetNextItemWidth(std::max(40.0f * unit(), nameWidth));
    const bool entered = ImGui::InputTextWithHint("##name", tr("Name"), editor.nameBuffer.data(),
                                                  editor.nameBuffer.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    // Counts outside 2..256 are drawn in amber; validate gives the exact reason on the disabled
    // Save button.
    if (count < 2 || count > 256) ImGui::TextColored(ImVec4(0.95f, 0.72f, 0.25f, 1.0f), "%s", countText.c_str());
    else ImGui::TextUnformatted(countText.c_str());
    ImGui::SameLine();
    const char* reason = nullptr;
    const bool valid = PaletteEditors::validate(editor, &reason);
    ImGui::BeginDisabled(!valid);
    const bool saveClicked = Widgets::accentButton(saveLabel);
    ImGui::EndDisabled();
    if (!valid && reason) {
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Widgets::tooltipText(tr(reason));
    }
    ImGui::SameLine();
    const bool cancel = ImGui::Button(trLabel("Cancel"));
    // Enter in the name field saves like the button, but only when the palette is valid. Cancel
    // goes through confirmClose, which asks first when there are unsaved changes.
    if (valid && (saveClicked || entered)) PaletteEditors::save(editor, links(state, undo), library);
    else if (cancel) PaletteEditors::confirmClose(editor, links(state, undo), library, {});
}

void handleKeys(PaletteEditor& editor, AppState& state, PaletteLibrary& library, UndoHistory& undo,
                bool pickWasActive) {
    // When neither the window nor its children have focus, the editor gives up its focused-tool
    // claim and ignores keys.
    if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) {
        FocusedTools::release(state.focusedTool, ToolId::PaletteEditor);
        return;
    }
    // The Undo/Redo hook is installed on every focused frame, since load gives it up.
    PaletteEditors::installUndoHook(editor, state.focusedTool);
    const ImGuiIO& io = ImGui::GetIO();
    // Keys are left alone while a text field or any popup takes them.
    if (io.WantTextInput || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) return;
    PaletteEditorDocument& doc = editor.document;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        // If a pick was under way at the start of the frame, Escape cancels it (even if it has
        // ended since) instead of asking to close.
        if (pickWasActive) {
            FocusedTools::cancelPick(state.focusedTool);
            editor.pickActive = false;
        } else {
            PaletteEditors::confirmClose(editor, links(state, undo), library, {});
        }
        return;
    }
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false) && PaletteEditorTools::canDelete(doc))
        doc.deleteSelected();
    // Ctrl-A or Super-A selects every colour and sets an anchor when there was none.
    if ((io.KeyCtrl || io.KeySuper) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_A), false)) {
        doc.selected.assign(doc.colors.size(), 1);
        doc.coalescing = false;
        if (doc.anchor < 0 && !doc.colors.empty()) doc.anchor = 0;
    }
    // Arrow keys move the single selection by one cell or one row. A move off either end is
    // ignored, so there is no wrap.
    if (editor.swatchesFocused && doc.anchor >= 0) {
        int step = 0;
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow))) step = editor.columns;
        else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow))) step = -editor.columns;
        else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_RightArrow))) step = 1;
        else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_LeftArrow))) step = -1;
        const int target = doc.anchor + step;
        if (step != 0 && target >= 0 && target < int(doc.colors.size())) {
            doc.selected.assign(doc.colors.size(), 0);
            doc.selected[size_t(target)] = 1;
            doc.anchor = doc.lead = target;
            doc.coalescing = false;
        }
    }
}

}  // namespace

// Gathers the app state's texture refs, prompts, focused tool and live preview into the links the
// PaletteEditors calls take.
PaletteEditorLinks links(AppState& state, UndoHistory& history) {
    return {textureEditRefs(state, history), state.prompts, state.focusedTool, state.livePreviewView};
}

void draw(PaletteEditor& editor, AppState& state, PaletteLibrary& library, UndoHistory& undo) {
    if (!editor.open) return;
    // Posting before the window draws sends colours changed since the last frame, such as by a
    // pick callback; the post at the end covers this frame's edits.
    PaletteEditors::updatePreview(editor, state.livePreviewView);
    // pickWasActive is read before pickActive is cleared below, for Escape in handleKeys.
    const bool pickWasActive = editor.pickActive;
    // A pick ended or cancelled elsewhere leaves pickActive set, so it is cleared once the focused
    // tool no longer picks.
    if (editor.pickActive && !FocusedTools::picking(state.focusedTool)) editor.pickActive = false;
    Widgets::setNextWindowDefaultRectTopLeft(640.0f, 640.0f);
    if (editor.focusRequest) {
        ImGui::SetNextWindowFocus();
        editor.focusRequest = false;
    }
    bool keepOpen = true;
    // The ### part keeps the window's ID the same whatever the translated title.
    const std::string title = std::string(tr("Palette editor")) + "###paletteeditor";
    ImGuiWindowFlags flags = 0;
    if (PaletteEditors::hasUnsavedChanges(editor)) flags |= ImGuiWindowFlags_UnsavedDocument;
    if (ImGui::Begin(title.c_str(), &keepOpen, flags)) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float contentWidth = ImGui::GetContentRegionAvail().x;
        // The right column takes 280 units, kept between 30% and 55% of the width: at 800 wide it
        // is 280, at 400 wide it is 220.
        const float right = std::min(0.55f * contentWidth, std::max(0.3f * contentWidth, 280.0f * unit()));
        // height leaves one framed row and its spacing for the save bar below.
        const float height = ImGui::GetContentRegionAvail().y -
                             (2.0f * style.FramePadding.y + ImGui::GetFontSize() + 2.0f * style.ItemSpacing.y);
        ImGui::BeginChild("##left", ImVec2(contentWidth - right - style.ItemSpacing.x, std::max(1.0f, height)));
        drawTools(editor, state, library);
        drawSwatches(editor);
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##right", ImVec2(0.0f, std::max(1.0f, height)));
        drawPicker(editor, state);
        ImGui::EndChild();
        drawSaveBar(editor, state, library, undo);
        // Save or Cancel can close the editor during the frame, so keys run only while it is still
        // open.
        if (editor.open) handleKeys(editor, state, library, undo, pickWasActive);
    } else {
        // A collapsed or hidden window releases the focused tool, as an unfocused one does.
        FocusedTools::release(state.focusedTool, ToolId::PaletteEditor);
    }
    ImGui::End();
    if (!editor.open) return;
    // The document's coalescing flag is cleared on any frame in which no widget is held.
    if (!ImGui::IsAnyItemActive()) editor.document.coalescing = false;
    // The window's close box goes through confirmClose, which may ask before closing.
    if (!keepOpen) PaletteEditors::confirmClose(editor, links(state, undo), library, {});
    if (editor.open) PaletteEditors::updatePreview(editor, state.livePreviewView);
}

}  // namespace PaletteEditorWindow
