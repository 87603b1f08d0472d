// The Image Tools window: the source picker, the two tabs, and the undo and
// redo hooks that take Ctrl+Z while the window has focus.
#include <algorithm>
#include <imgui.h>

#include "app/state/app_state.h"
#include "app/document/material_rows.h"
#include "platform/text.h"
#include "tools/image_tools/rip_canvas_ui.h"
#include "tools/image_tools/rip_panel.h"
#include "ui/widgets.h"

// The picker appears when there is more than one texture or a local image. A single texture shows
// its name with the Open button pushed to the right, and no textures shows just the button.
// Picking a document entry selects it in the document and leaves local mode.
void RipPanel::drawSource(AppState& state) {
    const Document& document = state.document;
    const float u = Widgets::unit();
    // Same test currentSource uses for the local image, so the combo lists the local entry only
    // when it could really be used.
    const bool local = isValidRgba8(localImage.image) && localTexture.id != 0;
    const char* openLabel = trLabel("Open image...");
    // The button's width is measured first, so the combo or name can leave room for it on the same
    // row.
    const float openWidth = ImGui::CalcTextSize(openLabel, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    const Source source = currentSource(state.document, state.services);
    if (document.textures.size() > 1 || local) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(tr("Image"));
        ImGui::SameLine();
        // The combo is never narrower than 120 units, even if that pushes the button past the
        // edge.
        const float width = std::max(120.0f * u, ImGui::GetContentRegionAvail().x - openWidth - ImGui::GetStyle().ItemSpacing.x);
        ImGui::SetNextItemWidth(width);
        if (Widgets::beginComboFrame("##ripsource", source.valid ? source.name.c_str() : "")) {
            for (size_t i = 0; i < document.textures.size(); ++i) {
                const TextureEntry* entry = document.textures[i].get();
                if (!entry) continue;
                ImGui::PushID(static_cast<int>(i));
                // While the local image is in use, no document entry shows as selected.
                const bool selected = !useLocal && static_cast<int>(i) == document.activeTexture;
                if (ImGui::Selectable(entry->name.c_str(), selected)) {
                    useLocal = false;
                    MaterialRows::selectTexture(state.document, state.activePaletteIndex, static_cast<int32_t>(i),
                                                entry->materialIndex);
                }
                ImGui::PopID();
            }
            // "###riplocal" keeps the entry's ID fixed whatever the local file is called.
            if (local && ImGui::Selectable(formatText("%s###riplocal", localName.c_str()).c_str(), useLocal))
                useLocal = true;
            ImGui::EndCombo();
        }
        ImGui::SameLine();
    } else if (document.textures.size() == 1 && document.textures[0]) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(document.textures[0]->name.c_str());
        ImGui::SameLine();
        // Right-aligns the button only when that moves it rightward, so a long name is not
        // overlapped.
        const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - openWidth;
        if (right > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(right);
    }
    // Disabled while a local load is running, matching openLocalImage, which refuses a second
    // load.
    ImGui::BeginDisabled(localTask.valid());
    if (ImGui::Button(openLabel)) openLocalImage(state.services);
    ImGui::EndDisabled();
    Widgets::helpTooltip("Rip from another file. What is open now stays open.");
}

// current is cleared each frame and set again only when a valid source is drawn, so the undo hooks
// find nothing when the window is closed or empty. imageToolsMode is a one-shot request: it is
// read, cleared, and used to focus the window and select its tab for this frame only.
void RipPanel::draw(AppState& state) {
    current = nullptr;
    if (!state.windows.imageToolsOpen) {
        // A closed window gives up Ctrl+Z and stops any preview work.
        FocusedTools::release(state.focusedTool, ToolId::ImageTools);
        cancelPreview();
        return;
    }
    RipCanvasUi::ensureCheckerTexture(*this);
    Widgets::setNextWindowDefaultRect(1040.0f, 680.0f);
    const std::optional<ImageToolsTab> askedTab = state.windows.imageToolsMode;
    state.windows.imageToolsMode.reset();
    if (askedTab) ImGui::SetNextWindowFocus();
    const bool visible = ImGui::Begin(trLabel("Image Tools###ripwindow"), &state.windows.imageToolsOpen,
                                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Ctrl+Z steps the corner moves while the window has the keyboard.
    if (visible && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows))
        FocusedTools::claim(state.focusedTool, ToolId::ImageTools,
                            [this](bool redo) { return redo ? redoCornerMove() : undoCornerMove(); });
    else FocusedTools::release(state.focusedTool, ToolId::ImageTools);
    // ImGui needs End after every Begin, even when the window is collapsed.
    if (!visible) {
        ImGui::End();
        return;
    }
    drawSource(state);
    const Source source = currentSource(state.document, state.services);
    if (!source.valid) {
        Widgets::emptyStateMessage("No image", "Open a file, or open an image here.");
        ImGui::End();
        return;
    }
    // stateForSource comes before followSource, so interaction resets for a new owner act on the
    // state just found or made.
    current = &stateForSource(source);
    followSource(source.owner.get());
    if (ImGui::BeginTabBar("##riptabs")) {
        if (ImGui::BeginTabItem(trLabel("Perspective###perspective"), nullptr,
                                askedTab == ImageToolsTab::PerspectiveRip ? ImGuiTabItemFlags_SetSelected : 0)) {
            activeTab = ImageToolsTab::PerspectiveRip;
            drawCornersTab(exportRefs(state), state.recentFilesRef, source, *current);
            ImGui::EndTabItem();
        }
        // The crop tab is disabled but can still open when a menu asks for it through SetSelected.
        const char* cropRefused = RipRules::cropRefusal(source);
        ImGui::BeginDisabled(cropRefused != nullptr);
        const bool cropOpen = ImGui::BeginTabItem(trLabel("Crop and Rotate###cropandrotate"), nullptr,
                                                  askedTab == ImageToolsTab::CropAndRotate ? ImGuiTabItemFlags_SetSelected : 0);
        ImGui::EndDisabled();
        if (cropRefused) Widgets::helpTooltip(cropRefused);
        if (cropOpen) {
            activeTab = ImageToolsTab::CropAndRotate;
            // Asked for from a menu, the tab opens all the same: it says why
            // it has nothing to offer rather than showing an empty window.
            if (cropRefused) Widgets::emptyStateMessage("Crop and Rotate is not available for this image.", cropRefused);
            else drawCropTab(state.document, state.recentFilesRef, source, *current);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    // The perspective preview is not shown on the crop tab, so a running warp is cancelled.
    if (activeTab == ImageToolsTab::CropAndRotate) cancelPreview();
    ImGui::End();
}
