/*
 * Shows the estimated PS1 video memory use of the document's textures plus a framebuffer. refresh
 * caches the computed budget under a key built from the document, export options and framebuffer
 * size, and computes again only when that key changes. draw calls refresh every frame, then shows
 * a row table, per-row warnings, the total and the triangle count. Clicking a row selects its
 * texture through the material rows.
 */
#include "ui/budget_panel.h"

#include <imgui.h>

#include <algorithm>

#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "io/export_options.h"
#include "app/document/material_rows.h"
#include "app/document/model_document.h"
#include "app/view/model_view_rules.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace BudgetPanel {

using namespace Widgets;

namespace {

const ImVec4 WarningColor(0.95f, 0.72f, 0.25f, 1.0f);

void dim(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

}  // namespace

// The valid flag separates an empty cache from a stored key: the first call always computes, even
// if the key happens to equal the initial 0.
bool refresh(BudgetPanelState& panel, const Document& document, const ExportOptions& exportOptions, int framebufferWidth,
             int framebufferHeight) {
    const uint64_t key =
        VramBudget::budgetKey(document, exportOptions, framebufferWidth, framebufferHeight);
    if (panel.valid && panel.key == key) return false;
    panel.budget = VramBudget::computeVramBudget(document, exportOptions, framebufferWidth,
                                                 framebufferHeight, ModelDocument::triangleCount(document));
    panel.key = key;
    panel.valid = true;
    return true;
}

void draw(BudgetPanelState& panel, Document& document, int32_t& activePaletteIndex, const ExportOptions& exportOptions,
          const RetroPreviewSettings& retroPreview, bool& open, const ModelViewRules::Size& view) {
    if (!open) return;
    setNextWindowDefaultRect(440.0f, 320.0f);
    if (!ImGui::Begin(trLabel("Budget Estimate###Budget Estimate"), &open)) {
        ImGui::End();
        return;
    }
    // The framebuffer is the low-resolution render size of the view while that setting is on, else
    // a fixed 320 x 240.
    const ModelViewRules::Size framebuffer =
        retroPreview.lowResFramebuffer ? ModelViewRules::retroRenderSize(retroPreview, view.width, view.height)
                                       : ModelViewRules::Size{320, 240};
    refresh(panel, document, exportOptions, framebuffer.width, framebuffer.height);
    const VramBudget::Budget& budget = panel.budget;
    dim(tr("Target: PS1"));
    const float unit = Widgets::unit();
    // The table and its cell-padding style are only pushed when there are rows, and the style is
    // popped inside the same branch.
    if (!budget.rows.empty()) {
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f * unit, ImGui::GetStyle().CellPadding.y));
        // The table is tall enough for up to six rows plus the header and half a row of margin.
        // With a 13 px font and 4 px spacing, ten rows give 7.5 x 17 = 127.5 px, and the rest
        // scroll.
        const float height = (float(std::min<size_t>(budget.rows.size(), 6)) + 1.5f) *
                             (ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y);
        if (ImGui::BeginTable("##budget", 4,
                              ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit,
                              ImVec2(0.0f, height))) {
            ImGui::TableSetupColumn(tr("Texture"), ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn(tr("Size"));
            ImGui::TableSetupColumn(tr("Bits"));
            ImGui::TableSetupColumn(tr("KiB"));
            ImGui::TableHeadersRow();
            for (const VramBudget::TextureBudgetRow& row : budget.rows) {
                // The texture index is the ID, so two textures with the same name do not clash.
                ImGui::PushID(row.textureIndex);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                // The row shows as selected when its texture is the active one; a click selects
                // it, keeping the active material index.
                if (ImGui::Selectable(row.name.c_str(), row.textureIndex == document.activeTexture,
                                      ImGuiSelectableFlags_SpanAllColumns))
                    MaterialRows::selectTexture(document, activePaletteIndex, row.textureIndex,
                                                document.activeMaterialIndex);
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", row.name.c_str());
                ImGui::TableNextColumn();
                ImGui::Text("%dx%d", row.cost.width, row.cost.height);
                ImGui::TableNextColumn();
                ImGui::Text("%d", row.cost.bits);
                ImGui::TableNextColumn();
                // Bytes shown as KiB to one decimal, for example 32768 bytes reads 32.0.
                ImGui::Text("%.1f", double(row.cost.bytes) / 1024.0);
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
    }
    // The warning colour is pushed once around the loop; each row can add up to two lines, one for
    // the page size and one for the colour count.
    ImGui::PushStyleColor(ImGuiCol_Text, WarningColor);
    for (const VramBudget::TextureBudgetRow& row : budget.rows) {
        if (row.cost.overPage) ImGui::TextUnformatted(formatText("%s: over 256x256 page", row.name.c_str()).c_str());
        if (row.cost.overColors)
            ImGui::TextUnformatted(formatText("%s: more than 256 colors", row.name.c_str()).c_str());
    }
    ImGui::PopStyleColor();
    // Texture and framebuffer bytes together against a fixed 1024 KiB. Example: 524288 texture
    // bytes and 153600 framebuffer bytes read as 662 / 1024 KiB (framebuffer 150 KiB).
    ImGui::TextWrapped("%s", formatText("VRAM %.0f / %.0f KiB (framebuffer %.0f KiB)",
                                        double(budget.textureBytes + budget.framebufferBytes) / 1024.0, 1024.0,
                                        double(budget.framebufferBytes) / 1024.0)
                                 .c_str());
    if (VramBudget::overVram(budget)) {
        ImGui::PushStyleColor(ImGuiCol_Text, WarningColor);
        ImGui::TextUnformatted(tr("Over VRAM"));
        ImGui::PopStyleColor();
    }
    // The triangle count is shown only once a model is loaded.
    if (document.modelLoaded) dim(formatText("%lld triangles", static_cast<long long>(budget.triangles)).c_str());
    ImGui::End();
}

}  // namespace BudgetPanel
