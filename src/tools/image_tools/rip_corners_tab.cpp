// The corners tab: four corners on the source, the straightened preview
// beside it, the output size, filter and snapping, and the commit buttons.
#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_state.h"
#include "core/quad_geometry.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tools/image_tools/rip_canvas_ui.h"
#include "tools/image_tools/rip_panel.h"
#include "ui/widgets.h"

namespace {

bool ripTextFieldActive() { return ImGui::GetIO().WantTextInput; }

float ripThreeChoiceWidth(const char* a, const char* b, const char* c) {
    float widest = 0.0f;
    for (const char* label : {a, b, c}) widest = std::max(widest, std::ceil(ImGui::CalcTextSize(tr(label)).x));
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame = ImGui::GetFontSize() + 2.0f * style.FramePadding.y;
    return widest + 2.0f * style.FramePadding.x + frame + 4.0f * RipCanvasUi::unit();
}

// Keeps the next item on this row when `width` still fits, else starts a new row.
void ripSameLineIfFits(float width, float gap) {
    const float used = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
    const float limit = ImGui::GetWindowContentRegionMax().x;
    if (used + gap + width <= limit) ImGui::SameLine(0.0f, gap);
}

void ripButtonTooltip(const char* text) { Widgets::helpTooltip(text); }

// The size changes when the field is left or Enter is pressed, not with
// every digit typed.
void ripTypedSizeField(const char* id, RipTypedField& field, int32_t& size) {
    RipRules::beginTypedField(field, size);
    ImGui::InputInt(id, &field.draft, 0, 0);
    RipRules::endTypedField(field, ImGui::IsItemActive(), size);
}

}  // namespace

// The arrow keys step the selected corner, only while this window has focus
// and no field takes the keys: 1 pixel, 10 with Shift.
void RipPanel::nudgeCorner(RipSourceState& s) {
    if (selectedCorner < 0 || selectedCorner > 3 || dragCorner >= 0 || ripTextFieldActive() ||
        !ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows))
        return;
    RipCanvasUi::claimArrowKeys();
    const double step = ImGui::GetIO().KeyShift ? 10.0 : 1.0;
    const double now = Clock::now();
    struct Arrow {
        ImGuiKey key;
        int axis;
        double sign;
    };
    const Arrow arrows[] = {{ImGuiKey_LeftArrow, 0, -1.0},
                            {ImGuiKey_RightArrow, 0, 1.0},
                            {ImGuiKey_UpArrow, 1, -1.0},
                            {ImGuiKey_DownArrow, 1, 1.0}};
    for (const Arrow& arrow : arrows)
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(arrow.key), true))
            RipRules::nudge(s, selectedCorner, arrow.axis, arrow.sign * step, now, lastNudgeTime);
}

void RipPanel::drawCornersTab(AppState& state, const Source& source, RipSourceState& s) {
    const float u = RipCanvasUi::unit();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rowHeight = ImGui::GetFontSize() + 2.0f * style.FramePadding.y + style.ItemSpacing.y;
    const float controls = cornersControlsHeight > 0.0f ? cornersControlsHeight : 3.0f * rowHeight;
    const ImVec2 free = ImGui::GetContentRegionAvail();
    const bool stacked = free.x < 640.0f * u;
    const float groupsHeight = std::max(free.y - (style.ItemSpacing.y + controls), 120.0f * u);
    const ImVec2 group = stacked ? ImVec2(free.x, (groupsHeight - style.ItemSpacing.y) / 2.0f)
                                 : ImVec2((free.x - style.ItemSpacing.x) / 2.0f, groupsHeight);
    const float toolbarRow = ImGui::GetFrameHeightWithSpacing();
    const float canvasHeight = std::max(group.y - toolbarRow, 60.0f * u);
    const float width = static_cast<float>(source.image.width), height = static_cast<float>(source.image.height);

    nudgeCorner(s);

    const ImVec2 groupStart = ImGui::GetCursorScreenPos();
    // Source canvas -------------------------------------------------------------
    ImGui::BeginGroup();
    std::string info;
    if (sourceHovered && hoverZoom > 0.0f) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const int x = static_cast<int>(std::floor((mouse.x - hoverOrigin[0]) / hoverZoom));
        const int y = static_cast<int>(std::floor((mouse.y - hoverOrigin[1]) / hoverZoom));
        if (x >= 0 && y >= 0 && x < source.image.width && y < source.image.height) info = formatText("%d, %d", x, y);
    }
    ImGui::PushItemWidth(group.x);
    RipCanvasUi::drawViewToolbar("src", s.sourceView, &sourceGrid, info.c_str());
    const ImVec2 sourcePos = ImGui::GetCursorScreenPos();
    const ImVec2 sourceSize(group.x, canvasHeight);
    const RipCanvas::Layout layout = RipCanvas::layoutCanvas(s.sourceView, width, height, sourcePos.x, sourcePos.y,
                                                             sourceSize.x, sourceSize.y, 14.0f * u + 2.0f);
    ImGui::InvisibleButton("##ripsourcecanvas", sourceSize,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const bool hovered = ImGui::IsItemHovered();
    sourceHovered = hovered || dragCorner >= 0;
    hoverOrigin[0] = layout.originX;
    hoverOrigin[1] = layout.originY;
    hoverZoom = layout.zoom;

    float hx[4], hy[4];
    for (int i = 0; i < 4; ++i) {
        hx[i] = layout.originX + layout.zoom * static_cast<float>(s.corners[static_cast<size_t>(i)]);
        hy[i] = layout.originY + layout.zoom * static_cast<float>(s.corners[static_cast<size_t>(4 + i)]);
    }
    const ImGuiIO& io = ImGui::GetIO();
    const float radius = 16.0f * u;
    if (ImGui::IsItemActivated() && io.MouseClicked[0]) {
        const ImVec2 click = io.MouseClickedPos[0];
        dragCorner = RipCanvas::nearestHandle(hx, hy, 4, click.x, click.y, radius);
        selectedCorner = dragCorner;
        if (dragCorner >= 0) {
            dragStartCorners = s.corners;
            dragOffset[0] = s.corners[static_cast<size_t>(dragCorner)] - (click.x - layout.originX) / layout.zoom;
            dragOffset[1] = s.corners[static_cast<size_t>(4 + dragCorner)] - (click.y - layout.originY) / layout.zoom;
        }
    }
    if (dragCorner >= 0) {
        if (ImGui::IsItemActive() && io.MouseDown[0]) {
            if (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f || autoScrolled) {
                double x = (io.MousePos.x - layout.originX) / layout.zoom + dragOffset[0];
                double y = (io.MousePos.y - layout.originY) / layout.zoom + dragOffset[1];
                if (snapCorners) {
                    x = std::round(x);
                    y = std::round(y);
                }
                s.corners[static_cast<size_t>(dragCorner)] = std::clamp(x, 0.0, static_cast<double>(width));
                s.corners[static_cast<size_t>(4 + dragCorner)] = std::clamp(y, 0.0, static_cast<double>(height));
            }
        } else {
            RipRules::pushCornerUndo(s, dragStartCorners);
            dragCorner = -1;
        }
    }
    RipCanvasUi::handleCanvasZoomPan(s.sourceView, sourcePos, sourceSize, dragCorner < 0);
    autoScrolled = false;
    if (dragCorner >= 0) autoScrolled = RipCanvasUi::autoScrollCanvas(s.sourceView, width, height, sourcePos, sourceSize);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(sourcePos, ImVec2(sourcePos.x + sourceSize.x, sourcePos.y + sourceSize.y), true);
    RipCanvasUi::drawCanvasImage(*this, layout, source.texture, width, height, sourcePos, sourceSize, sourceGrid);
    QuadCorners quad;
    for (int i = 0; i < 4; ++i) {
        quad.x[static_cast<size_t>(i)] = s.corners[static_cast<size_t>(i)];
        quad.y[static_cast<size_t>(i)] = s.corners[static_cast<size_t>(4 + i)];
    }
    Homography map;
    if (quadToHomography(quad, map)) {
        auto screen = [&](double uu, double vv) {
            double x = 0.0, y = 0.0;
            mapUnitSquarePoint(map, uu, vv, x, y);
            return ImVec2(layout.originX + layout.zoom * static_cast<float>(x) + 0.5f,
                          layout.originY + layout.zoom * static_cast<float>(y) + 0.5f);
        };
        for (double t : {0.25, 0.5, 0.75}) {
            draw->AddLine(screen(t, 0.0), screen(t, 1.0), IM_COL32(255, 255, 255, 80));
            draw->AddLine(screen(0.0, t), screen(1.0, t), IM_COL32(255, 255, 255, 80));
        }
    }
    for (int i = 0; i < 4; ++i)
        RipCanvasUi::drawEdgeLine(draw, ImVec2(hx[i], hy[i]), ImVec2(hx[(i + 1) % 4], hy[(i + 1) % 4]));
    const int under = hovered && dragCorner < 0 ? RipCanvas::nearestHandle(hx, hy, 4, io.MousePos.x, io.MousePos.y, radius) : -1;
    for (int i = 0; i < 4; ++i)
        RipCanvasUi::drawHandle(draw, hx[i], hy[i], i == dragCorner || i == selectedCorner || i == under);
    if (under >= 0 || dragCorner >= 0) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    draw->PopClipRect();
    ImGui::PopItemWidth();
    ImGui::EndGroup();

    // The request for this frame --------------------------------------------------
    const std::array<int32_t, 2> size = outputSize(s.corners);
    cornersInvalid = !isValidQuad(quad);
    sizeTooLarge = RipRules::sizeTooLarge(size[0], size[1]);
    if (cornersInvalid || sizeTooLarge) {
        cancelPreview();
    } else {
        requestPreview(source, RipRules::previewKey(source.owner.get(), s.corners, size[0], size[1], filter,
                                                    dragCorner >= 0));
    }

    // Output canvas -----------------------------------------------------------------
    if (stacked) ImGui::SetCursorScreenPos(ImVec2(groupStart.x, groupStart.y + group.y + style.ItemSpacing.y));
    else ImGui::SameLine();
    ImGui::BeginGroup();
    const std::string sizeText = formatText("%d x %d", size[0], size[1]);
    RipCanvasUi::drawViewToolbar("out", outputView, &outputGrid, sizeText.c_str());
    const ImVec2 outPos = ImGui::GetCursorScreenPos();
    const ImVec2 outSize(group.x, canvasHeight);
    const float shownWidth = shownValid ? static_cast<float>(shownKey.fullWidth) : static_cast<float>(size[0]);
    const float shownHeight = shownValid ? static_cast<float>(shownKey.fullHeight) : static_cast<float>(size[1]);
    const RipCanvas::Layout outLayout =
        RipCanvas::layoutCanvas(outputView, shownWidth, shownHeight, outPos.x, outPos.y, outSize.x, outSize.y, 0.0f);
    ImGui::InvisibleButton("##ripoutputcanvas", outSize,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    RipCanvasUi::handleCanvasZoomPan(outputView, outPos, outSize, true);
    draw->PushClipRect(outPos, ImVec2(outPos.x + outSize.x, outPos.y + outSize.y), true);
    if (shownValid && !cornersInvalid && !sizeTooLarge) {
        RipCanvasUi::drawCanvasImage(*this, outLayout, previewTexture, shownWidth, shownHeight, outPos, outSize,
                                     outputGrid && !shownKey.capped);
    } else {
        draw->AddRectFilled(outPos, ImVec2(outPos.x + outSize.x, outPos.y + outSize.y), IM_COL32(30, 30, 30, 255));
    }
    const char* message = cornersInvalid ? tr("The corners must form a convex shape.")
                          : sizeTooLarge ? tr("That size is too large. The limit is 16384 per side and 64 MP.")
                                         : nullptr;
    if (message) {
        const float wrap = std::max(1.0f, outSize.x - 16.0f * u);
        const ImVec2 text = ImGui::CalcTextSize(message, nullptr, false, wrap);
        const ImVec2 at(outPos.x + std::max((outSize.x - text.x) / 2.0f, 8.0f * u), outPos.y + (outSize.y - text.y) / 2.0f);
        draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, IM_COL32(255, 200, 120, 255), message, nullptr, wrap);
    }
    draw->PopClipRect();
    ImGui::EndGroup();

    // Controls ----------------------------------------------------------------------
    ImGui::SetCursorScreenPos(ImVec2(groupStart.x, groupStart.y + (stacked ? 2.0f * group.y + style.ItemSpacing.y : group.y) +
                                                       style.ItemSpacing.y));
    const float controlsStart = ImGui::GetCursorPosY();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(tr("Drag a corner, then use the arrow keys for one pixel steps. Ctrl+Z undoes corner moves."));
    ImGui::PopTextWrapPos();

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("Size"));
    ImGui::SameLine();
    const RipSizeMode oldMode = sizeMode;
    int sizeIndex = int(sizeMode);
    ImGui::SetNextItemWidth(ripThreeChoiceWidth("Auto", "Typed", "Power of 2"));
    const bool sizeChosen = Widgets::threeChoiceCombo("##ripsize", sizeIndex, "Auto", "Typed", "Power of 2");
    sizeMode = RipSizeMode(sizeIndex);
    if (sizeChosen && sizeMode != oldMode) {
        if (sizeMode == RipSizeMode::Typed) {
            RipPanel previous;
            previous.sizeMode = oldMode;
            const std::array<int32_t, 2> before = previous.outputSize(s.corners);
            typedWidth = before[0];
            typedHeight = before[1];
        }
        outputView.fit = true;
    }
    Widgets::helpTooltip("Auto takes the longer of each pair of opposite sides.");
    if (sizeMode == RipSizeMode::Typed) {
        const float fieldWidth = ImGui::CalcTextSize("000000").x + 2.0f * style.FramePadding.x;
        ImGui::SameLine();
        ImGui::SetNextItemWidth(fieldWidth);
        ripTypedSizeField("##ripw", typedWidthField, typedWidth);
        ImGui::SameLine();
        ImGui::TextUnformatted("x");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(fieldWidth);
        ripTypedSizeField("##riph", typedHeightField, typedHeight);
    }
    const float filterWidth = ripThreeChoiceWidth("Bilinear", "Bicubic", "Nearest");
    ripSameLineIfFits(ImGui::CalcTextSize(tr("Filter")).x + style.ItemSpacing.x + filterWidth, 12.0f * u);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("Filter"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(filterWidth);
    int filterIndex = int(filter);
    Widgets::threeChoiceCombo("##ripfilter", filterIndex, "Bilinear", "Bicubic", "Nearest");
    filter = WarpFilter(filterIndex);
    Widgets::helpTooltip("Nearest keeps hard pixels when the corners sit on a pixel grid.");
    ripSameLineIfFits(Widgets::checkboxWidth("Corners on whole pixels"), 12.0f * u);
    Widgets::styledCheckbox("Corners on whole pixels###ripsnap", snapCorners);
    Widgets::helpTooltip("Off: corners can sit between pixels.");

    const bool pending = commitTask.valid();
    const bool invalid = cornersInvalid || sizeTooLarge;
    SourceEdit edit;
    edit.op = SourceEditOp::Rip;
    edit.width = size[0];
    edit.height = size[1];
    for (int i = 0; i < 4; ++i) {
        edit.cornersX[static_cast<size_t>(i)] = s.corners[static_cast<size_t>(i)];
        edit.cornersY[static_cast<size_t>(i)] = s.corners[static_cast<size_t>(4 + i)];
    }
    edit.filter = filter;
    ImGui::BeginDisabled(pending || invalid || source.textureIndex < 0 || source.hasFrames);
    if (Widgets::accentButton("Replace image")) {
        CommitRequest request;
        request.mode = 0;
        request.textureIndex = source.textureIndex;
        request.edit = edit;
        request.label = tr("Perspective Rip");
        request.message = formatText("Replaced the image with the %d x %d rip.", size[0], size[1]);
        commit(state, source, request);
    }
    ImGui::EndDisabled();
    ripButtonTooltip(source.hasFrames          ? "Not for textures with frames. Use Open as new image."
                     : source.textureIndex < 0 ? "A file opened here has no texture to replace. Pick a texture above."
                                               : "Puts the result in this texture. Ctrl+Z brings the old image back.");
    ImGui::BeginDisabled(pending || invalid);
    ripSameLineIfFits(Widgets::buttonWidth("Open as new image"), style.ItemSpacing.x);
    if (ImGui::Button(trLabel("Open as new image"))) {
        CommitRequest request;
        request.mode = 1;
        request.textureIndex = source.textureIndex;
        request.edit = edit;
        request.name = RipRules::ripName(source.name);
        commit(state, source, request);
    }
    ripButtonTooltip("Starts a new session with the result. Asks first if there is unsaved work.");
    ripSameLineIfFits(Widgets::buttonWidth("Export PNG..."), style.ItemSpacing.x);
    if (ImGui::Button(trLabel("Export PNG..."))) exportPng(state, source, edit);
    ImGui::EndDisabled();

    const RipCorners home = RipRules::imageCorners(source.image.width, source.image.height);
    ripSameLineIfFits(Widgets::buttonWidth("Reset corners"), 12.0f * u);
    ImGui::BeginDisabled(s.corners == home);
    if (ImGui::Button(trLabel("Reset corners"))) {
        const RipCorners before = s.corners;
        s.corners = home;
        RipRules::pushCornerUndo(s, before);
    }
    ImGui::EndDisabled();
    ripSameLineIfFits(Widgets::buttonWidth("Undo move"), style.ItemSpacing.x);
    ImGui::BeginDisabled(s.cornerUndo.empty());
    if (ImGui::Button(trLabel("Undo move"))) undoCornerMove();
    ImGui::EndDisabled();
    ripSameLineIfFits(Widgets::buttonWidth("Redo move"), style.ItemSpacing.x);
    ImGui::BeginDisabled(s.cornerRedo.empty());
    if (ImGui::Button(trLabel("Redo move"))) redoCornerMove();
    ImGui::EndDisabled();
    if (pending) {
        ImGui::SameLine();
        ImGui::TextUnformatted(tr("Working"));
    }
    cornersControlsHeight = ImGui::GetCursorPosY() - controlsStart;
}
