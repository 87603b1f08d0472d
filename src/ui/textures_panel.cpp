/*
 * Draws the Textures window's contents, starting with a line for a missing companion file and its
 * Locate button. For the active texture it then shows the export switch and, for materials with
 * several textures, Apply to material. Below is a scrolling tree of material rows, each with its
 * texture rows. Selection and edits go through MaterialRows, the settings operations and the undo
 * history in refs. Image replacement goes through ReplaceImage, whose pending state disables every
 * button that would start a second choice.
 */
#include "ui/textures_panel.h"

#include <imgui.h>

#include <cstdio>

#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
#include "app/document/material_rows.h"
#include "app/document/missing_companion.h"
#include "app/document/replace_image.h"
#include "app/document/settings_operations.h"
#include "app/document/undo_commands.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace TexturesPanel {

using namespace Widgets;

namespace {

// Widens the unsigned texture name into ImGui's pointer-sized texture handle.
ImTextureID textureId(unsigned texture) {
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture));
}

void rowMenuItems(Document& document, AppServices& services, const TextureEntry& texture) {
    // Disabled while a replacement is pending, so only one file choice runs at a time.
    if (ImGui::MenuItem(trLabel("Replace image...###replaceimage"), nullptr, false, !ReplaceImage::pending()))
        ReplaceImage::chooseReplacementImage(document, services, texture.materialIndex, texture.mapType);
}

// Drawn only when missingLineShown agrees. Locate does nothing without a file dialog service;
// otherwise it passes the chosen path and the missing reference to locateMissingFile.
void drawMissingRow(Document& document, WindowRequests& requests, AppServices& services, StatusLine& status) {
    const std::string& missing = Companions::cachedMissingCompanionFile(document);
    if (!MaterialRows::missingLineShown(document, missing)) return;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", formatText("Missing: %s", missing.c_str()).c_str());
    ImGui::PopStyleColor();
    if (ImGui::Button(trLabel("Locate...")) && services.openFileDialog) {
        const std::string reference = missing;
        const std::string chosen = services.openFileDialog(tr("Locate Texture"), {"*.*"}, tr("All Files"), false);
        MaterialRows::locateMissingFile(document, requests, status, reference, chosen);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Copies the file next to the model and reloads it."));
}

}  // namespace

bool drawRow(Document& document, AppServices& services, int index, bool selected, bool isGltf) {
    TextureEntry& texture = *document.textures[size_t(index)];
    const float unit = Widgets::unit();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float rowHeight = 44.0f * unit;
    // The Selectable covers the whole 44-unit row and allows overlap, so the thumbnail and text
    // drawn over it keep its click, hover and context menu.
    const bool clicked = ImGui::Selectable("##texrow", selected, ImGuiSelectableFlags_AllowItemOverlap,
                                           ImVec2(0.0f, rowHeight));
    const bool hovered = ImGui::IsItemHovered();
    const float right = ImGui::GetItemRectMax().x;
    if (ImGui::BeginPopupContextItem("##texmenu")) {
        rowMenuItems(document, services, texture);
        ImGui::EndPopup();
    }
    float textX = top.x + 4.0f * unit;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const unsigned thumbnail = GpuTextures::sourceId(services.gpuTextures, texture.id);
    // The 32-unit thumbnail is centred vertically, and the text starts 6 units past it. At unit 1
    // the image spans y+6 to y+38 and the text starts at x+42, instead of x+4 without a thumbnail.
    if (thumbnail) {
        const ImVec2 thumb(top.x + 4.0f * unit, top.y + (rowHeight - 32.0f * unit) / 2.0f);
        draw->AddImage(textureId(thumbnail), thumb, ImVec2(thumb.x + 32.0f * unit, thumb.y + 32.0f * unit));
        textX = thumb.x + 32.0f * unit + 6.0f * unit;
    }
    const float width = std::max(1.0f, right - 2.0f * unit - textX);
    ImGui::SetCursorScreenPos(ImVec2(textX, top.y + 4.0f * unit));
    truncatedText(texture.name.c_str(), width);
    char detail[128];
    const char* map = tr(MapSlots::name(texture.mapType, isGltf));
    // Names the map slot and the source size, noting when export is off. The result is copied into
    // a 128-byte buffer, so a longer line is cut.
    std::snprintf(detail, sizeof detail, "%s", 
                  formatText(texture.exportEnabled ? "%s %dx%d" : "%s %dx%d, no export", map,
                             texture.source.image.width, texture.source.image.height).c_str());
    ImGui::SetCursorScreenPos(ImVec2(textX, top.y + 23.0f * unit));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    truncatedText(detail, width);
    ImGui::PopStyleColor();
    if (hovered && thumbnail) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(texture.name.c_str());
        ImGui::Image(textureId(thumbnail), ImVec2(128.0f * unit, 128.0f * unit));
        ImGui::EndTooltip();
    }
    // Drawing moved the cursor inside the row, so it is set below the row plus item spacing for
    // the next item.
    ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + rowHeight + ImGui::GetStyle().ItemSpacing.y));
    return clicked;
}

void drawContents(TexturesPanelState&, TextureEditRefs refs, AppServices& services, WindowRequests& requests) {
    drawMissingRow(refs.document, requests, services, refs.status);
    TextureEntry* active = activeTextureEntry(refs.document);
    if (active) {
        bool exported = active->exportEnabled;
        // The checkbox edits a local copy. The change is applied through setTextureExportEnabled,
        // with undo history, to the active texture only.
        if (styledCheckbox("Include in export", exported))
            setTextureExportEnabled(refs.document, refs.activePaletteIndex, refs.history, {refs.document.activeTexture},
                                    exported);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Off: Export All and model exports skip this texture."));
        // Bounds-checks the active material before indexing its row. Apply to material appears
        // only for two or more textures.
        const bool rowValid = refs.document.activeMaterialIndex >= 0 &&
                              size_t(refs.document.activeMaterialIndex) < refs.document.materialRows.size();
        if (rowValid &&
            refs.document.materialRows[size_t(refs.document.activeMaterialIndex)].textureIndices.size() >= 2) {
            const std::vector<int>& indices =
                refs.document.materialRows[size_t(refs.document.activeMaterialIndex)].textureIndices;
            if (ImGui::Button(trLabel("Apply to material"), ImVec2(-1.0f, 0.0f))) {
                // Both calls take a snapshot of the active texture and apply it to every index in
                // the row: first the settings and recipe, then the palette.
                applySettingsAndRecipe(refs.document, refs.activePaletteIndex, refs.history, indices,
                                       makeEditSnapshot(*active));
                setTexturePalette(refs.document, refs.activePaletteIndex, refs.history, indices,
                                  makeEditSnapshot(*active));
            }
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", tr("Copies settings and palette to this material's other textures."));
        }
        ImGui::Separator();
    }
    ImGui::BeginChild("##texturelist");
    for (size_t r = 0; r < refs.document.materialRows.size(); ++r) {
        const MaterialRow& row = refs.document.materialRows[r];
        if (!MaterialRows::listed(row)) continue;
        // Row and texture indices become ids, so the repeated ##material and ##texrow labels stay
        // distinct.
        ImGui::PushID(int(r));
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_SpanAvailWidth;
        if (refs.document.activeMaterialIndex == int32_t(r)) flags |= ImGuiTreeNodeFlags_Selected;
        const bool open = ImGui::TreeNodeEx("##material", flags, "%s", row.name.c_str());
        // Clicking a header makes that material active and selects its first texture, if it has
        // one.
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
            refs.document.activeMaterialIndex = int32_t(r);
            if (!row.textureIndices.empty())
                MaterialRows::selectTexture(refs.document, refs.activePaletteIndex, row.textureIndices.front(),
                                            int32_t(r));
        }
        if (open) {
            for (const int32_t index : row.textureIndices) {
                // Indices that no longer resolve to an entry are skipped.
                if (!textureEntryAt(refs.document, index)) continue;
                ImGui::PushID(index);
                if (drawRow(refs.document, services, index, index == refs.document.activeTexture,
                            refs.document.modelIsGltf))
                    MaterialRows::selectTexture(refs.document, refs.activePaletteIndex, index, int32_t(r));
                ImGui::PopID();
            }
            if (MaterialRows::needsBaseColor(refs.document, row)) {
                ImGui::BeginDisabled(ReplaceImage::pending());
                if (ImGui::Button(trLabel("Choose image...###chooseimage"))) {
                    refs.document.activeMaterialIndex = int32_t(r);
                    ReplaceImage::chooseReplacementImage(refs.document, services, row.materialIndex, MapSlot::Albedo);
                }
                ImGui::EndDisabled();
                // AllowWhenDisabled lets the tooltip show while a pending replacement disables the
                // button.
                if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                    ImGui::SetTooltip("%s", tr("Use an image file as this material's base color."));
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}

}  // namespace TexturesPanel
