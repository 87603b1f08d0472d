// The Histogram window: toolbar of channel toggles and the scale, the plot
// of the cached curves with a hover readout, and the statistics tables.
#include <algorithm>
#include <cmath>
#include <imgui.h>

#include "app/settings/themes.h"
#include "doc/document.h"
#include "export/texture_files.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "tools/histogram/histogram_panel.h"
#include "ui/widgets.h"

namespace {

// Sets the colour's alpha to `alpha` times the style's global Alpha, so fills and grid lines fade
// with the rest of the window. The colour's own alpha is discarded.
ImU32 withAlpha(ImVec4 colour, float alpha) {
    colour.w = alpha * ImGui::GetStyle().Alpha;
    return ImGui::ColorConvertFloat4ToU32(colour);
}

// The theme's disabled-text colour. It is used for labels, for the luminance curve and for channel
// toggles that are off.
ImVec4 dimText() { return ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]; }
ImVec4 textColour() { return ImGui::GetStyle().Colors[ImGuiCol_Text]; }

// One channel button without a frame border; a click flips the flag.
void channelToggle(const char* label, bool& flag, const ImVec4& colour) {
    // When the channel is on, the button is filled with the channel colour at 0.2 alpha; when off,
    // it is transparent, so the state shows in the background. Hover and press raise the alpha to
    // 0.3 and 0.42 in either state.
    ImVec4 background = colour;
    background.w = flag ? 0.2f : 0.0f;
    ImVec4 hovered = colour;
    hovered.w = 0.3f;
    ImVec4 held = colour;
    held.w = 0.42f;
    // Four colours and one style variable are pushed here. The pops below must match these counts,
    // or the style stack goes out of balance.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, background);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, held);
    ImGui::PushStyleColor(ImGuiCol_Text, flag ? colour : dimText());
    // The flag flips on the frame of the click. The plot drawn later in this same frame already
    // shows or hides the channel.
    if (ImGui::Button(label)) flag = !flag;
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
}

// Draws one channel as a filled area under a polyline. Value 0 sits at the left edge and 255 at
// the right. Height is the curve value times the plot height, measured up from the bottom.
void drawHistogramCurve(ImDrawList* draw, const std::array<float, 256>& curve, const ImVec4& colour, float fillAlpha,
                        const ImVec2& min, const ImVec2& max) {
    const float width = max.x - min.x, height = max.y - min.y;
    ImVec2 points[256];
    int count = 0;
    for (int i = 0; i < 256; ++i) {
        // A point is kept when its height differs from either neighbour, so a flat run shrinks to
        // its two end points. The checks on i == 0 and i == 255 come first, which keeps the ends
        // and keeps the neighbour reads inside the array. Example: heights 0, 0, 0, 0.5 keep
        // indices 0, 2 and 3; the flat stretch from 0 to 2 becomes one quad.
        const bool keep = i == 0 || i == 255 || curve[i] != curve[i - 1] || curve[i] != curve[i + 1];
        if (!keep) continue;
        // A height of 0 lies on the bottom edge and a height of 1 on the top edge.
        points[count++] = ImVec2(min.x + static_cast<float>(i) * width / 255.0f, max.y - curve[i] * height);
    }
    const ImU32 fill = withAlpha(colour, fillAlpha);
    // Each pair of neighbouring points makes one trapezoid down to the bottom edge. Filling piece
    // by piece keeps every filled shape convex, even when the curve as a whole is not.
    for (int i = 0; i + 1 < count; ++i)
        draw->AddQuadFilled(points[i], points[i + 1], ImVec2(points[i + 1].x, max.y), ImVec2(points[i].x, max.y), fill);
    // The outline uses the colour's own alpha, again scaled by the style alpha. The fill below it
    // uses the lighter fillAlpha.
    draw->AddPolyline(points, count, withAlpha(colour, colour.w), ImDrawFlags_None, 1.0f);
}

}  // namespace

// Draws, in order, the frame, the grid, the visible curves and the border. Then it adds a value
// readout under the mouse, and finally reserves the area so the statistics start below it.
void HistogramPanel::drawPlot(const HistogramPanel& panel) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float width = std::max(1.0f, avail.x);
    // The plot takes the height left minus 56 pixels, held between 100 and 220. For example, 300
    // pixels available give 220, and 120 available give 100.
    const float height = std::clamp(avail.y - 56.0f, 100.0f, 220.0f);
    const ImVec2 max(min.x + width, min.y + height);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_FrameBg), 3.0f);
    const ImU32 grid = withAlpha(textColour(), 0.08f);
    // Horizontal grid lines at quarter heights. Taking the floor and adding 0.5 centres each
    // one-pixel line on a pixel row.
    for (float f : {0.25f, 0.5f, 0.75f}) {
        const float y = std::floor(min.y + height * f) + 0.5f;
        draw->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), grid);
    }
    for (int value : {64, 128, 192}) {
        // Vertical grid lines at values 64, 128 and 192. They use the same value-to-x mapping as
        // the curves, so they line up with the bins.
        const float x = std::floor(min.x + static_cast<float>(value) * width / 255.0f) + 0.5f;
        draw->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), grid);
    }
    const Themes::AccentPalette& accents = Themes::accentPalette();
    ImVec4 luma = dimText();
    // Luminance is drawn first and red last. Where curves overlap, red is on top and luminance at
    // the back.
    if (panel.showLuma) drawHistogramCurve(draw, panel.lumaCurve, luma, 0.2f, min, max);
    if (panel.showBlue) drawHistogramCurve(draw, panel.blueCurve, accents.channelBlue, 0.18f, min, max);
    if (panel.showGreen) drawHistogramCurve(draw, panel.greenCurve, accents.channelGreen, 0.18f, min, max);
    if (panel.showRed) drawHistogramCurve(draw, panel.redCurve, accents.channelRed, 0.18f, min, max);
    // The border is drawn after the curves, so the fills do not cover it.
    draw->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), 3.0f);

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool inside = mouse.x >= min.x && mouse.x < max.x && mouse.y >= min.y && mouse.y < max.y;
    // The readout appears only over this window's plot and only when no other item is hovered. A
    // toolbar button under the mouse therefore wins.
    if (inside && ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered()) {
        draw->AddLine(ImVec2(mouse.x, min.y), ImVec2(mouse.x, max.y), withAlpha(textColour(), 0.3f));
        // The mouse x is turned back into a bin, rounded to the nearest value and clamped.
        // Example: width 510 and mouse 201 pixels from the left give 201 / 510 × 255 + 0.5 = 101.
        const int v = std::clamp(static_cast<int>((mouse.x - min.x) / width * 255.0f + 0.5f), 0, 255);
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(formatText("Value: %d", v).c_str());
        // The tooltip shows raw bin counts, not curve heights. Log scale and smoothing do not
        // change these numbers.
        if (panel.showRed) ImGui::TextColored(accents.channelRed, "R: %d", static_cast<int>(panel.redBins[v]));
        if (panel.showGreen) ImGui::TextColored(accents.channelGreen, "G: %d", static_cast<int>(panel.greenBins[v]));
        if (panel.showBlue) ImGui::TextColored(accents.channelBlue, "B: %d", static_cast<int>(panel.blueBins[v]));
        if (panel.showLuma) ImGui::TextUnformatted(formatText("L: %d", static_cast<int>(panel.lumaBins[v])).c_str());
        ImGui::EndTooltip();
    }
    // Drawing on the draw list does not move the layout cursor. The Dummy claims the plot's area,
    // so drawStats starts below it.
    ImGui::Dummy(ImVec2(width, height));
}

void HistogramPanel::drawStats(const HistogramPanel& panel) {
    ImGui::Spacing();
    // The labels are translated once. The same pointers serve as column headers and as the visible
    // first row.
    const char* labels[3] = {tr("Unique colors"), tr("Output pixels"), tr("Median L")};
    if (ImGui::BeginTable("##histstats", 3, ImGuiTableFlags_SizingStretchProp)) {
        for (const char* label : labels)
            ImGui::TableSetupColumn(label, ImGuiTableColumnFlags_WidthStretch, ImGui::CalcTextSize(label).x);
        ImGui::TableNextRow();
        for (const char* label : labels) {
            ImGui::TableNextColumn();
            ImGui::PushStyleColor(ImGuiCol_Text, dimText());
            ImGui::TextWrapped("%s", label);
            ImGui::PopStyleColor();
        }
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::Text("%d", panel.uniqueColors);
        ImGui::TableNextColumn();
        ImGui::Text("%d", panel.pixelCount);
        ImGui::TableNextColumn();
        // The median is stored as a float and shown rounded to a whole value.
        ImGui::Text("%.0f", static_cast<double>(panel.medianLuma));
        ImGui::EndTable();
    }
    const Themes::AccentPalette& accents = Themes::accentPalette();
    const char* meanLabel = tr("Mean RGB");
    if (ImGui::BeginTable("##histmeans", 4, ImGuiTableFlags_SizingStretchSame)) {
        // The label column has a fixed width, the text plus one item spacing. SizingStretchSame
        // shares the rest equally among R, G and B.
        ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed,
                                ImGui::CalcTextSize(meanLabel).x + ImGui::GetStyle().ItemSpacing.x);
        ImGui::TableSetupColumn("##r");
        ImGui::TableSetupColumn("##g");
        ImGui::TableSetupColumn("##b");
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextColored(dimText(), "%s", meanLabel);
        ImGui::TableNextColumn();
        ImGui::TextColored(accents.channelRed, "R %.0f", static_cast<double>(panel.meanRed));
        ImGui::TableNextColumn();
        ImGui::TextColored(accents.channelGreen, "G %.0f", static_cast<double>(panel.meanGreen));
        ImGui::TableNextColumn();
        ImGui::TextColored(accents.channelBlue, "B %.0f", static_cast<double>(panel.meanBlue));
        ImGui::EndTable();
    }
}

// Runs once per frame. It checks that an active RGBA8 image exists, notes the cache key, draws the
// toolbar, recomputes only when needed, and then draws the plot and statistics or a status line.
void HistogramPanel::draw(HistogramPanel& panel, bool& open, const Document& document) {
    Widgets::setNextWindowDefaultRect(360.0f, 420.0f);
    // The "###Histogram" suffix keeps the window ID the same whatever the translated title is. End
    // must still be called when Begin returns false.
    if (!ImGui::Begin(trLabel("Histogram###Histogram"), &open)) {
        ImGui::End();
        return;
    }
    const TextureEntry* entry = activeTextureEntry(document);
    // With no active texture, or a source that is not valid RGBA8, only the empty-state message is
    // drawn. The cache key is left untouched.
    if (!entry || !isValidRgba8(entry->source.image)) {
        Widgets::emptyStateMessage("No image", "Open an image to see its colors.");
        ImGui::End();
        return;
    }
    // The key is checked every frame before anything is computed. If it moved, `valid` is cleared
    // here.
    const bool stale =
        Histogram::noteHistogramInput(panel, document.generation, document.activeTexture, entry->textureGeneration);
    bool logFlipped = false;
    const Themes::AccentPalette& accents = Themes::accentPalette();
    if (ImGui::BeginTable("##histtoolbar", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Channels", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Scale", ImGuiTableColumnFlags_WidthFixed, Widgets::toolbarToggleWidth("Log"));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        channelToggle("R", panel.showRed, accents.channelRed);
        ImGui::SameLine();
        channelToggle("G", panel.showGreen, accents.channelGreen);
        ImGui::SameLine();
        channelToggle("B", panel.showBlue, accents.channelBlue);
        ImGui::SameLine();
        channelToggle("L", panel.showLuma, textColour());
        ImGui::TableNextColumn();
        if (Widgets::toolbarToggle("Log", panel.logScale, "Toggle logarithmic histogram scaling.")) {
            panel.logScale = !panel.logScale;
            logFlipped = true;
        }
        ImGui::EndTable();
    }
    // Recomputes when the key moved, when the last computation left `valid` false, or when the
    // scale was flipped, because the curves depend on the scale. While `valid` stays false, this
    // runs again every frame.
    if (stale || !panel.valid || logFlipped) Histogram::computeHistogram(panel, TextureExport::exportImage(*entry));
    ImGui::Spacing();
    if (panel.valid) {
        drawPlot(panel);
        drawStats(panel);
    } else {
        // When there is no data, the entry's processing flags decide between "Processing..." and
        // "No data".
        const bool queued = entry->needsProcessing || entry->processing;
        ImGui::TextColored(dimText(), "%s", tr(queued ? "Processing..." : "No data"));
    }
    ImGui::End();
}
