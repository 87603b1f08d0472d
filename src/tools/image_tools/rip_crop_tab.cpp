// The Crop and Rotate tab: the crop rectangle over the texture with eight
// handles, the X/Y/W/H fields, and quarter turns and flips; every action is
// one undoable image edit through the window's commit.
#include <algorithm>
#include <cmath>
#include <imgui.h>

#include "platform/text.h"
#include "tools/image_tools/rip_canvas_ui.h"
#include "tools/image_tools/rip_panel.h"
#include "ui/widgets.h"

namespace {

// Builds a ReplaceImage commit for the source's texture slot, with the edit, the translated undo
// label and the status message, and hands it to the panel's commit. Fields not set here keep their
// defaults.
void cropCommitEdit(RipPanel& panel, const Document& document, const RecentFiles* recentFiles,
                    const RipPanel::Source& source, const SourceEdit& edit, const char* label, std::string message) {
    RipPanel::CommitRequest request;
    request.mode = RipPanel::CommitMode::ReplaceImage;
    request.textureIndex = source.textureIndex;
    request.edit = edit;
    request.label = tr(label);
    request.message = std::move(message);
    panel.commit(document, recentFiles, source, request);
}

}  // namespace

// Canvas first, then the controls. The crop rectangle lives in `s.crop` as left, top, right,
// bottom in image pixels, and both the handles and the fields edit it in place. Only the buttons
// commit anything.
void RipPanel::drawCropTab(const Document& document, const RecentFiles* recentFiles, const Source& source,
                           RipSourceState& s) {
    const float u = Widgets::unit();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rowHeight = ImGui::GetFontSize() + 2.0f * style.FramePadding.y + style.ItemSpacing.y;
    // The controls' height comes from the previous frame's measurement at the end of this method.
    // Before the first measurement it is a guess of two rows.
    const float controls = (cropControlsHeight > 0.0f ? cropControlsHeight : 2.0f * rowHeight) + style.ItemSpacing.y;
    const float freeHeight = ImGui::GetContentRegionAvail().y;
    const int width = source.image.width, height = source.image.height;
    std::array<int32_t, 4>& crop = s.crop;

    RipCanvasUi::drawViewToolbar("crop", s.cropView, &sourceGrid, nullptr, ImGui::GetContentRegionAvail().x);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The canvas takes whatever height the controls and one more row leave, but never less than
    // 100 units.
    const ImVec2 size(ImGui::GetContentRegionAvail().x, std::max(freeHeight - controls - rowHeight, 100.0f * u));
    const RipCanvas::ImageSize imageSize{static_cast<float>(width), static_cast<float>(height)};
    const RipCanvas::CanvasRect canvas{pos.x, pos.y, size.x, size.y};
    const RipCanvas::Layout layout = RipCanvas::layoutCanvas(s.cropView, imageSize, canvas, 14.0f * u + 2.0f);
    ImGui::InvisibleButton("##ripcropcanvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const bool hovered = ImGui::IsItemHovered();
    // Image pixels become screen pixels as origin plus zoom times pixel. For example, originX 100,
    // zoom 2 and crop[0] 10 give left 120.
    const float left = layout.originX + layout.zoom * static_cast<float>(crop[0]);
    const float top = layout.originY + layout.zoom * static_cast<float>(crop[1]);
    const float right = layout.originX + layout.zoom * static_cast<float>(crop[2]);
    const float bottom = layout.originY + layout.zoom * static_cast<float>(crop[3]);
    const float midX = (left + right) / 2.0f, midY = (top + bottom) / 2.0f;
    // Handle order: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 top middle, 5 right
    // middle, 6 bottom middle, 7 left middle. The edge tests below depend on these indices.
    const float hx[8] = {left, right, right, left, midX, right, midX, left};
    const float hy[8] = {top, top, bottom, bottom, top, midY, bottom, midY};
    const ImGuiIO& io = ImGui::GetIO();
    const float radius = 16.0f * u;
    // A handle is picked only on the frame a left click activates the canvas. The pick is the
    // nearest handle within the radius of the click point, or -1 if none is close enough.
    if (ImGui::IsItemActivated() && io.MouseClicked[0]) {
        const ImVec2 click = io.MouseClickedPos[0];
        cropDragHandle = RipCanvas::nearestHandle(hx, hy, 8, click.x, click.y, radius);
        if (cropDragHandle >= 0) {
            const int h = cropDragHandle;
            // Handles 0, 3 and 7 sit on the left edge, and 0, 1 and 4 on the top edge. The others
            // measure from right or bottom.
            const double edgeX = (h == 0 || h == 3 || h == 7) ? crop[0] : crop[2];
            const double edgeY = (h == 0 || h == 1 || h == 4) ? crop[1] : crop[3];
            // The offset is the grabbed edge minus the click's image point, so the edge keeps its
            // place under the cursor instead of jumping to it. For example, edge 10 clicked at
            // image x 10.4 gives an offset of -0.4.
            cropDragOffset[0] = edgeX - (click.x - layout.originX) / layout.zoom;
            cropDragOffset[1] = edgeY - (click.y - layout.originY) / layout.zoom;
        }
    }
    if (cropDragHandle >= 0) {
        if (ImGui::IsItemActive() && io.MouseDown[0]) {
            // The crop is recomputed only when the cursor moved or the view auto-scrolled last
            // frame. A scroll shifts the image under a still cursor.
            if (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f || autoScrolled)
                RipRules::dragCropHandle(crop, cropDragHandle,
                                         (io.MousePos.x - layout.originX) / layout.zoom + cropDragOffset[0],
                                         (io.MousePos.y - layout.originY) / layout.zoom + cropDragOffset[1], width,
                                         height);
        } else {
            // Releasing the button, or the canvas losing activity, ends the drag.
            cropDragHandle = -1;
        }
    }
    // Zoom and pan are allowed only while no handle is dragged.
    RipCanvasUi::handleCanvasZoomPan(s.cropView, pos, size, cropDragHandle < 0);
    // The flag is cleared, then set again only by a scroll during a drag. The next frame reads it
    // in the move test above.
    autoScrolled = false;
    if (cropDragHandle >= 0)
        autoScrolled = RipCanvasUi::autoScrollCanvas(s.cropView, static_cast<float>(width), static_cast<float>(height),
                                                     pos, size);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Clipped to the canvas, so a zoomed image and its shading stay inside it.
    draw->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), true);
    RipCanvasUi::drawCanvasImage(*this, layout, source.texture, imageSize, canvas, sourceGrid);
    const float imageRight = layout.originX + layout.zoom * static_cast<float>(width);
    const float imageBottom = layout.originY + layout.zoom * static_cast<float>(height);
    const ImU32 shade = IM_COL32(0, 0, 0, 130);
    // Four non-overlapping bands darken the image outside the crop: full-width bands above and
    // below it, then left and right bands between its top and bottom.
    draw->AddRectFilled(ImVec2(layout.originX, layout.originY), ImVec2(imageRight, top), shade);
    draw->AddRectFilled(ImVec2(layout.originX, bottom), ImVec2(imageRight, imageBottom), shade);
    draw->AddRectFilled(ImVec2(layout.originX, top), ImVec2(left, bottom), shade);
    draw->AddRectFilled(ImVec2(right, top), ImVec2(imageRight, bottom), shade);
    RipCanvasUi::drawEdgeLine(draw, ImVec2(left, top), ImVec2(right, top));
    RipCanvasUi::drawEdgeLine(draw, ImVec2(right, top), ImVec2(right, bottom));
    RipCanvasUi::drawEdgeLine(draw, ImVec2(right, bottom), ImVec2(left, bottom));
    RipCanvasUi::drawEdgeLine(draw, ImVec2(left, bottom), ImVec2(left, top));
    // The hover highlight is offered only when no drag is running. During a drag, the dragged
    // handle is the highlighted one.
    const int under =
        hovered && cropDragHandle < 0 ? RipCanvas::nearestHandle(hx, hy, 8, io.MousePos.x, io.MousePos.y, radius) : -1;
    for (int i = 0; i < 8; ++i) RipCanvasUi::drawHandle(draw, hx[i], hy[i], i == cropDragHandle || i == under);
    if (under >= 0 || cropDragHandle >= 0) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    draw->PopClipRect();

    // Controls ------------------------------------------------------------------------
    const float controlsStart = ImGui::GetCursorPosY();
    // Right and bottom are exclusive, so the width is right minus left. For example, {10, 20, 110,
    // 70} shows X 10, Y 20, W 100, H 50.
    int fields[4] = {crop[0], crop[1], crop[2] - crop[0], crop[3] - crop[1]};
    const char* labels[4] = {"X", "Y", tr("W"), tr("H")};
    const float fieldWidth = std::max(ImGui::CalcTextSize("000000").x + 2.0f * style.FramePadding.x, 64.0f * u);
    bool edited = false;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(labels[i]);
        ImGui::SameLine();
        ImGui::PushID(i);
        ImGui::SetNextItemWidth(fieldWidth);
        // Step buttons are zero, so each field is typed only.
        edited |= ImGui::InputInt("##cropfield", &fields[i], 0, 0);
        ImGui::PopID();
    }
    // Any edited field rebuilds the whole rectangle, held inside the image.
    if (edited) crop = RipRules::cropFromFields(fields[0], fields[1], fields[2], fields[3], width, height);
    // While a commit task runs, every edit button is disabled.
    const bool pending = commitTask.valid();
    // A crop that covers the whole image would change nothing, so Crop and Reset are disabled for
    // it.
    const bool whole = crop[0] == 0 && crop[1] == 0 && crop[2] == width && crop[3] == height;
    ImGui::SameLine(0.0f, 12.0f * u);
    ImGui::BeginDisabled(pending || whole);
    if (Widgets::accentButton("Crop")) {
        SourceEdit edit;
        edit.op = SourceEditOp::Crop;
        edit.x = crop[0];
        edit.y = crop[1];
        edit.width = crop[2] - crop[0];
        edit.height = crop[3] - crop[1];
        cropCommitEdit(*this, document, recentFiles, source, edit, "Crop",
                       formatText("Cropped to %d x %d.", edit.width, edit.height));
    }
    ImGui::SameLine();
    // Reset brings the rectangle back to the full image.
    if (ImGui::Button(trLabel("Reset###cropreset"))) crop = {0, 0, width, height};
    ImGui::EndDisabled();

    ImGui::BeginDisabled(pending);
    struct Turn {
        const char* label;
        int turns;
    };
    // The text after "###" is the ImGui ID, so each button keeps its identity whatever its shown
    // label becomes.
    const Turn turns[] = {{"Rotate 90###rot90", 1}, {"Rotate 180###rot180", 2}, {"Rotate 270###rot270", 3}};
    for (const Turn& turn : turns) {
        // The first turn starts the row, and the rest follow on the same line.
        if (turn.turns > 1) ImGui::SameLine();
        if (ImGui::Button(trLabel(turn.label))) {
            SourceEdit edit;
            edit.op = SourceEditOp::Rotate;
            edit.quarterTurns = turn.turns;
            cropCommitEdit(*this, document, recentFiles, source, edit, "Rotate",
                           formatText("Rotated %d degrees.", turn.turns * 90));
        }
    }
    ImGui::SameLine();
    if (ImGui::Button(trLabel("Flip horizontal###fliph"))) {
        SourceEdit edit;
        edit.op = SourceEditOp::FlipHorizontal;
        cropCommitEdit(*this, document, recentFiles, source, edit, "Flip", tr("Flipped left to right."));
    }
    ImGui::SameLine();
    if (ImGui::Button(trLabel("Flip vertical###flipv"))) {
        SourceEdit edit;
        edit.op = SourceEditOp::FlipVertical;
        cropCommitEdit(*this, document, recentFiles, source, edit, "Flip", tr("Flipped top to bottom."));
    }
    ImGui::EndDisabled();
    // Shown beside the disabled buttons while the commit task runs.
    if (pending) {
        ImGui::SameLine();
        ImGui::TextUnformatted(tr("Working"));
    }
    // For a model's texture, the note states that its UVs are not changed.
    if (source.modelTexture) ImGui::TextUnformatted(tr("The model's UVs stay as they are."));
    // Measured for the next frame's canvas height.
    cropControlsHeight = ImGui::GetCursorPosY() - controlsStart;
}
