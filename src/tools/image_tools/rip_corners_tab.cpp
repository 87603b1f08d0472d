// The corners tab: four corners on the source, the straightened preview
// beside it, the output size, filter and snapping, and the commit buttons.
#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/quad_geometry.h"
#include "gpu/input.h"
#include "platform/text.h"
#include "tools/image_tools/rip_canvas_ui.h"
#include "tools/image_tools/rip_panel.h"
#include "ui/widgets.h"

namespace {

// True while any text field takes the keyboard. Arrow keys then edit the text instead of moving
// the corner.
bool ripTextFieldActive() { return ImGui::GetIO().WantTextInput; }

// The width of a combo that fits its widest translated label: the text, the horizontal padding, a
// square arrow button as tall as a frame, and 4 units of slack.
float ripThreeChoiceWidth(const char* a, const char* b, const char* c) {
    float widest = 0.0f;
    for (const char* label : {a, b, c}) widest = std::max(widest, std::ceil(ImGui::CalcTextSize(tr(label)).x));
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame = ImGui::GetFontSize() + 2.0f * style.FramePadding.y;
    return widest + 2.0f * style.FramePadding.x + frame + 4.0f * Widgets::unit();
}

void ripButtonTooltip(const char* text) { Widgets::helpTooltip(text); }

// The size changes when the field is left or Enter is pressed, not with
// every digit typed.
void ripTypedSizeField(const char* id, RipTypedField& field, int32_t& size) {
    // beginTypedField prepares the draft from `size`. endTypedField runs directly after the input,
    // so IsItemActive refers to this field. With steps of 0, InputInt has no +/− buttons.
    RipRules::beginTypedField(field, size);
    ImGui::InputInt(id, &field.draft, 0, 0);
    RipRules::endTypedField(field, ImGui::IsItemActive(), size);
}

// Where the tab's parts go this frame: the two canvases (each under its
// toolbar) side by side, or stacked in a narrow window, and the controls
// below them.
struct CornersLayout {
    bool stacked = false;
    ImVec2 group;
    float canvasHeight = 0.0f;
};

// controlsHeight is the controls' height measured on the previous frame. On the first frame it is
// 0, so three rows are assumed. Example with unit 1 and spacing 8: free space 1000 × 700 and
// controls of 100 give groups 496 × 592 side by side. A window narrower than 640 units stacks the
// groups instead.
CornersLayout cornersLayout(float controlsHeight) {
    const float u = Widgets::unit();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rowHeight = ImGui::GetFontSize() + 2.0f * style.FramePadding.y + style.ItemSpacing.y;
    const float controls = controlsHeight > 0.0f ? controlsHeight : 3.0f * rowHeight;
    const ImVec2 free = ImGui::GetContentRegionAvail();
    CornersLayout tab;
    tab.stacked = free.x < 640.0f * u;
    // The groups keep at least 120 units of height even when the window is too short for the
    // controls.
    const float groupsHeight = std::max(free.y - (style.ItemSpacing.y + controls), 120.0f * u);
    tab.group = tab.stacked ? ImVec2(free.x, (groupsHeight - style.ItemSpacing.y) / 2.0f)
                            : ImVec2((free.x - style.ItemSpacing.x) / 2.0f, groupsHeight);
    const float toolbarRow = ImGui::GetFrameHeightWithSpacing();
    // Each canvas is the group's height minus one toolbar row, with a floor of 60 units.
    tab.canvasHeight = std::max(tab.group.y - toolbarRow, 60.0f * u);
    return tab;
}

// The corners' handles on screen, as RipCanvas::nearestHandle takes them.
struct CornerHandles {
    float x[4];
    float y[4];
};

CornerHandles cornerHandles(const RipCanvas::Layout& layout, const RipCorners& corners) {
    CornerHandles handles;
    for (size_t i = 0; i < corners.size(); ++i) {
        // Corners go from image pixels to the screen as origin plus zoom times position. Example:
        // corner (10, 20) at zoom 2 with origin (100, 50) lands at (120, 90).
        handles.x[i] = layout.originX + layout.zoom * static_cast<float>(corners[i].x);
        handles.y[i] = layout.originY + layout.zoom * static_cast<float>(corners[i].y);
    }
    return handles;
}

// The pick radius is larger than a handle's half-size, so clicks slightly outside a handle still
// grab it.
float handleRadius() { return 16.0f * Widgets::unit(); }

// A click on the source canvas picks the corner under it; the mouse then
// moves that corner (on whole pixels when snapping, held inside the image)
// and letting go makes the move one undo step.
void moveDraggedCorner(RipPanel& panel, RipSourceState& s, const RipCanvas::Layout& layout,
                       const CornerHandles& handles, float width, float height) {
    const ImGuiIO& io = ImGui::GetIO();
    // Only the click that activates the canvas picks a handle. Selection follows the pick, so a
    // click away from all handles also clears the selection to −1.
    if (ImGui::IsItemActivated() && io.MouseClicked[0]) {
        const ImVec2 click = io.MouseClickedPos[0];
        panel.dragCorner = RipCanvas::nearestHandle(handles.x, handles.y, 4, click.x, click.y, handleRadius());
        panel.selectedCorner = panel.dragCorner;
        if (panel.dragCorner >= 0) {
            const RipCorner& picked = s.corners[static_cast<size_t>(panel.dragCorner)];
            // The corners are saved before the drag starts, so the whole drag can be undone in one
            // step.
            panel.dragStartCorners = s.corners;
            // The offset between the corner and the click, in image pixels, is kept. The corner
            // then stays at the same distance from the pointer instead of jumping onto it.
            panel.dragOffset[0] = picked.x - (click.x - layout.originX) / layout.zoom;
            panel.dragOffset[1] = picked.y - (click.y - layout.originY) / layout.zoom;
        }
    }
    if (panel.dragCorner < 0) return;
    // Releasing the button or losing the item ends the drag. The saved corners from before it
    // become one undo step.
    if (!ImGui::IsItemActive() || !io.MouseDown[0]) {
        RipRules::pushCornerUndo(s, panel.dragStartCorners);
        panel.dragCorner = -1;
        return;
    }
    // A still mouse moves nothing, except just after an auto-scroll, because the image then moved
    // under a pointer that stayed put.
    if (io.MouseDelta.x == 0.0f && io.MouseDelta.y == 0.0f && !panel.autoScrolled) return;
    double x = (io.MousePos.x - layout.originX) / layout.zoom + panel.dragOffset[0];
    double y = (io.MousePos.y - layout.originY) / layout.zoom + panel.dragOffset[1];
    if (panel.snapCorners) {
        x = std::round(x);
        y = std::round(y);
    }
    RipCorner& dragged = s.corners[static_cast<size_t>(panel.dragCorner)];
    // Snapping is applied after the offset. Corners are held between 0 and the full width or
    // height, so a corner can sit on the image's far edge.
    dragged.x = std::clamp(x, 0.0, static_cast<double>(width));
    dragged.y = std::clamp(y, 0.0, static_cast<double>(height));
}

// The quad's inner grid, its edges and the four handles over the source
// image; `lit` tells which handles are highlighted.
template <typename Lit>
void drawCornerOverlay(ImDrawList* draw, const RipCanvas::Layout& layout, const RipCorners& corners,
                       const CornerHandles& handles, Lit lit) {
    Homography map;
    // When the corners give no homography, the inner grid is skipped. The edges and handles are
    // still drawn.
    if (quadToHomography(RipRules::quadOf(corners), map)) {
        // Maps a point of the unit square through the quad's homography and then onto the screen.
        // The +0.5 centres the lines on pixels.
        auto screen = [&](double uu, double vv) {
            double x = 0.0, y = 0.0;
            mapUnitSquarePoint(map, uu, vv, x, y);
            return ImVec2(layout.originX + layout.zoom * static_cast<float>(x) + 0.5f,
                          layout.originY + layout.zoom * static_cast<float>(y) + 0.5f);
        };
        // Three lines each way, at the quarter points, one set along u and one along v.
        for (double t : {0.25, 0.5, 0.75}) {
            draw->AddLine(screen(t, 0.0), screen(t, 1.0), IM_COL32(255, 255, 255, 80));
            draw->AddLine(screen(0.0, t), screen(1.0, t), IM_COL32(255, 255, 255, 80));
        }
    }
    // Edge i joins corner i to corner i + 1, and corner 3 joins back to 0.
    for (int i = 0; i < 4; ++i)
        RipCanvasUi::drawEdgeLine(draw, ImVec2(handles.x[i], handles.y[i]),
                                  ImVec2(handles.x[(i + 1) % 4], handles.y[(i + 1) % 4]));
    for (int i = 0; i < 4; ++i) RipCanvasUi::drawHandle(draw, handles.x[i], handles.y[i], lit(i));
}

// The source canvas: its toolbar with the pixel under the mouse, the image,
// the corners to drag, zoom and pan.
void drawSourceCanvas(RipPanel& panel, const RipPanel::Source& source, RipSourceState& s, const CornersLayout& tab) {
    const float u = Widgets::unit();
    const float width = static_cast<float>(source.image.width), height = static_cast<float>(source.image.height);
    ImGui::BeginGroup();
    std::string info;
    // The toolbar is drawn before this frame's layout exists, so the pixel readout uses the origin
    // and zoom saved on the previous frame. Flooring sends positions left of or above the image
    // negative, and those are rejected.
    if (panel.sourceHovered && panel.hoverZoom > 0.0f) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const int x = static_cast<int>(std::floor((mouse.x - panel.hoverOrigin[0]) / panel.hoverZoom));
        const int y = static_cast<int>(std::floor((mouse.y - panel.hoverOrigin[1]) / panel.hoverZoom));
        if (x >= 0 && y >= 0 && x < source.image.width && y < source.image.height) info = formatText("%d, %d", x, y);
    }
    ImGui::PushItemWidth(tab.group.x);
    RipCanvasUi::drawViewToolbar("src", s.sourceView, &panel.sourceGrid, info.c_str(), tab.group.x);
    const ImVec2 sourcePos = ImGui::GetCursorScreenPos();
    const ImVec2 sourceSize(tab.group.x, tab.canvasHeight);
    const RipCanvas::ImageSize imageSize{width, height};
    const RipCanvas::CanvasRect canvas{sourcePos.x, sourcePos.y, sourceSize.x, sourceSize.y};
    // The fitted image keeps a margin of 14 units plus 2 pixels. That is more than a handle's
    // half-size of 7 units plus its 1-pixel border, so handles on the image corners are not
    // clipped.
    const RipCanvas::Layout layout = RipCanvas::layoutCanvas(s.sourceView, imageSize, canvas, 14.0f * u + 2.0f);
    // All three mouse buttons activate the button, so right and middle drags reach
    // handleCanvasZoomPan.
    ImGui::InvisibleButton("##ripsourcecanvas", sourceSize,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const bool hovered = ImGui::IsItemHovered();
    // The source counts as hovered for the whole drag, so the coordinate readout stays on when the
    // pointer leaves the canvas.
    panel.sourceHovered = hovered || panel.dragCorner >= 0;
    panel.hoverOrigin[0] = layout.originX;
    panel.hoverOrigin[1] = layout.originY;
    panel.hoverZoom = layout.zoom;

    // The handles stay where this frame found them; the drag shows next frame.
    const CornerHandles handles = cornerHandles(layout, s.corners);
    // The drag is handled before zoom and pan, so panning with the left button is turned off while
    // a corner is held.
    moveDraggedCorner(panel, s, layout, handles, width, height);
    RipCanvasUi::handleCanvasZoomPan(s.sourceView, sourcePos, sourceSize, panel.dragCorner < 0);
    // The flag is cleared and set again every frame. It tells the next frame's moveDraggedCorner
    // that the image moved under the pointer.
    panel.autoScrolled = false;
    if (panel.dragCorner >= 0)
        panel.autoScrolled = RipCanvasUi::autoScrollCanvas(s.sourceView, width, height, sourcePos, sourceSize);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(sourcePos, ImVec2(sourcePos.x + sourceSize.x, sourcePos.y + sourceSize.y), true);
    RipCanvasUi::drawCanvasImage(panel, layout, source.texture, imageSize, canvas, panel.sourceGrid);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The hover highlight is found only when no corner is being dragged.
    const int under = hovered && panel.dragCorner < 0
                          ? RipCanvas::nearestHandle(handles.x, handles.y, 4, mouse.x, mouse.y, handleRadius())
                          : -1;
    drawCornerOverlay(draw, layout, s.corners, handles, [&](int i) {
        return i == panel.dragCorner || i == panel.selectedCorner || i == under;
    });
    if (under >= 0 || panel.dragCorner >= 0) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    draw->PopClipRect();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
}

// The straightened preview with its size, or why there is none.
void drawOutputCanvas(RipPanel& panel, const CornersLayout& tab, const std::array<int32_t, 2>& size) {
    const float u = Widgets::unit();
    ImGui::BeginGroup();
    const std::string sizeText = formatText("%d x %d", size[0], size[1]);
    RipCanvasUi::drawViewToolbar("out", panel.outputView, &panel.outputGrid, sizeText.c_str(), tab.group.x);
    const ImVec2 outPos = ImGui::GetCursorScreenPos();
    const ImVec2 outSize(tab.group.x, tab.canvasHeight);
    const bool shownValid = panel.shownValid;
    // While a preview is shown, the layout uses the size the preview texture actually has.
    // Otherwise it uses the size just requested.
    const float shownWidth = shownValid ? static_cast<float>(panel.shownKey.fullWidth) : static_cast<float>(size[0]);
    const float shownHeight = shownValid ? static_cast<float>(panel.shownKey.fullHeight) : static_cast<float>(size[1]);
    const RipCanvas::ImageSize shownSize{shownWidth, shownHeight};
    const RipCanvas::CanvasRect canvas{outPos.x, outPos.y, outSize.x, outSize.y};
    const RipCanvas::Layout outLayout = RipCanvas::layoutCanvas(panel.outputView, shownSize, canvas, 0.0f);
    ImGui::InvisibleButton("##ripoutputcanvas", outSize,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    // The output canvas has no handles, so the left button always pans here.
    RipCanvasUi::handleCanvasZoomPan(panel.outputView, outPos, outSize, true);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(outPos, ImVec2(outPos.x + outSize.x, outPos.y + outSize.y), true);
    // The preview appears only when one is shown and the current corners and size are both
    // acceptable. Otherwise the canvas is just the dark fill.
    if (shownValid && !panel.cornersInvalid && !panel.sizeTooLarge) {
        RipCanvasUi::drawCanvasImage(panel, outLayout, panel.previewTexture, shownSize, canvas,
                                     panel.outputGrid && !panel.shownKey.capped);
    } else {
        draw->AddRectFilled(outPos, ImVec2(outPos.x + outSize.x, outPos.y + outSize.y), IM_COL32(30, 30, 30, 255));
    }
    // The corner message takes priority over the size message when both apply.
    const char* message = panel.cornersInvalid ? tr("The corners must form a convex shape.")
                          : panel.sizeTooLarge ? tr("That size is too large. The limit is 16384 per side and 64 MP.")
                                               : nullptr;
    if (message) {
        const float wrap = std::max(1.0f, outSize.x - 16.0f * u);
        const ImVec2 text = ImGui::CalcTextSize(message, nullptr, false, wrap);
        // The message is centred in the canvas, at least 8 units from the left. Its wrap width is
        // the canvas width less 16 units, and at least 1.
        const ImVec2 at(outPos.x + std::max((outSize.x - text.x) / 2.0f, 8.0f * u), outPos.y + (outSize.y - text.y) / 2.0f);
        draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, IM_COL32(255, 200, 120, 255), message, nullptr, wrap);
    }
    draw->PopClipRect();
    ImGui::EndGroup();
}

// The hint, the output size mode (with typed fields), the filter and the
// whole-pixel snap.
void drawOutputSettings(RipPanel& panel, const RipSourceState& s) {
    const float u = Widgets::unit();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(tr("Drag a corner, then use the arrow keys for one pixel steps. Ctrl+Z undoes corner moves."));
    ImGui::PopTextWrapPos();

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("Size"));
    ImGui::SameLine();
    // The old mode is kept so a change can be detected after the combo has written its new value.
    const RipSizeMode oldMode = panel.sizeMode;
    int sizeIndex = int(panel.sizeMode);
    ImGui::SetNextItemWidth(ripThreeChoiceWidth("Auto", "Typed", "Power of 2"));
    const bool sizeChosen = Widgets::threeChoiceCombo("##ripsize", sizeIndex, "Auto", "Typed", "Power of 2");
    panel.sizeMode = RipSizeMode(sizeIndex);
    if (sizeChosen && panel.sizeMode != oldMode) {
        // When switching to Typed, the fields start at the size the old mode gave. That size comes
        // from a default RipPanel whose only changed setting is the old mode. Any mode change also
        // refits the preview.
        if (panel.sizeMode == RipSizeMode::Typed) {
            RipPanel previous;
            previous.sizeMode = oldMode;
            const std::array<int32_t, 2> before = previous.outputSize(s.corners);
            panel.typedWidth = before[0];
            panel.typedHeight = before[1];
        }
        panel.outputView.fit = true;
    }
    Widgets::helpTooltip("Auto takes the longer of each pair of opposite sides.");
    if (panel.sizeMode == RipSizeMode::Typed) {
        // Each field is wide enough for six digits plus frame padding.
        const float fieldWidth = ImGui::CalcTextSize("000000").x + 2.0f * style.FramePadding.x;
        ImGui::SameLine();
        ImGui::SetNextItemWidth(fieldWidth);
        ripTypedSizeField("##ripw", panel.typedWidthField, panel.typedWidth);
        ImGui::SameLine();
        ImGui::TextUnformatted("x");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(fieldWidth);
        ripTypedSizeField("##riph", panel.typedHeightField, panel.typedHeight);
    }
    const float filterWidth = ripThreeChoiceWidth("Bilinear", "Bicubic", "Nearest");
    // The filter label and its combo stay on the line only if both fit together.
    Widgets::sameLineIfFits(ImGui::CalcTextSize(tr("Filter")).x + style.ItemSpacing.x + filterWidth, 12.0f * u);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("Filter"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(filterWidth);
    int filterIndex = int(panel.filter);
    Widgets::threeChoiceCombo("##ripfilter", filterIndex, "Bilinear", "Bicubic", "Nearest");
    panel.filter = WarpFilter(filterIndex);
    Widgets::helpTooltip("Nearest keeps hard pixels when the corners sit on a pixel grid.");
    Widgets::sameLineIfFits(Widgets::checkboxWidth("Corners on whole pixels"), 12.0f * u);
    Widgets::styledCheckbox("Corners on whole pixels###ripsnap", panel.snapCorners);
    Widgets::helpTooltip("Off: corners can sit between pixels.");
}

// All three commit paths share this one SourceEdit. They therefore get the same corners, size and
// filter as the preview.
SourceEdit ripEdit(const RipSourceState& s, const std::array<int32_t, 2>& size, WarpFilter filter) {
    SourceEdit edit;
    edit.op = SourceEditOp::Rip;
    edit.width = size[0];
    edit.height = size[1];
    for (size_t i = 0; i < s.corners.size(); ++i) {
        edit.cornersX[i] = s.corners[i].x;
        edit.cornersY[i] = s.corners[i].y;
    }
    edit.filter = filter;
    return edit;
}

// Replace, open as new, export; then the corner resets and undo.
void drawCommitButtons(RipPanel& panel, ExportRefs exports, const RecentFiles* recentFiles,
                       const RipPanel::Source& source, RipSourceState& s, const std::array<int32_t, 2>& size) {
    const float u = Widgets::unit();
    const ImGuiStyle& style = ImGui::GetStyle();
    // A commit counts as pending while its task is valid. During that time all three commit
    // buttons are disabled.
    const bool pending = panel.commitTask.valid();
    const bool invalid = panel.cornersInvalid || panel.sizeTooLarge;
    const SourceEdit edit = ripEdit(s, size, panel.filter);
    // Replace also needs a texture to write into and is not offered for textures with frames. The
    // tooltip below gives these reasons in the same order.
    ImGui::BeginDisabled(pending || invalid || source.textureIndex < 0 || source.hasFrames);
    if (Widgets::accentButton("Replace image")) {
        RipPanel::CommitRequest request;
        request.mode = RipPanel::CommitMode::ReplaceImage;
        request.textureIndex = source.textureIndex;
        request.edit = edit;
        request.label = tr("Perspective Rip");
        request.message = formatText("Replaced the image with the %d x %d rip.", size[0], size[1]);
        panel.commit(exports.document, recentFiles, source, request);
    }
    ImGui::EndDisabled();
    ripButtonTooltip(source.hasFrames          ? "Not for textures with frames. Use Open as new image."
                     : source.textureIndex < 0 ? "A file opened here has no texture to replace. Pick a texture above."
                                               : "Puts the result in this texture. Ctrl+Z brings the old image back.");
    ImGui::BeginDisabled(pending || invalid);
    Widgets::sameLineIfFits(Widgets::buttonWidth("Open as new image"), style.ItemSpacing.x);
    if (ImGui::Button(trLabel("Open as new image"))) {
        RipPanel::CommitRequest request;
        request.mode = RipPanel::CommitMode::OpenAsNew;
        request.textureIndex = source.textureIndex;
        request.edit = edit;
        request.name = RipRules::ripName(source.name);
        panel.commit(exports.document, recentFiles, source, request);
    }
    ripButtonTooltip("Starts a new session with the result. Asks first if there is unsaved work.");
    Widgets::sameLineIfFits(Widgets::buttonWidth("Export PNG..."), style.ItemSpacing.x);
    if (ImGui::Button(trLabel("Export PNG..."))) panel.exportPng(exports, source, edit);
    ImGui::EndDisabled();

    // Reset is disabled when the corners already match the image's corners. A reset is itself
    // pushed as an undo step.
    const RipCorners home = RipRules::imageCorners(source.image.width, source.image.height);
    Widgets::sameLineIfFits(Widgets::buttonWidth("Reset corners"), 12.0f * u);
    ImGui::BeginDisabled(s.corners == home);
    if (ImGui::Button(trLabel("Reset corners"))) {
        const RipCorners before = s.corners;
        s.corners = home;
        RipRules::pushCornerUndo(s, before);
    }
    ImGui::EndDisabled();
    Widgets::sameLineIfFits(Widgets::buttonWidth("Undo move"), style.ItemSpacing.x);
    ImGui::BeginDisabled(s.cornerUndo.empty());
    if (ImGui::Button(trLabel("Undo move"))) panel.undoCornerMove();
    ImGui::EndDisabled();
    Widgets::sameLineIfFits(Widgets::buttonWidth("Redo move"), style.ItemSpacing.x);
    ImGui::BeginDisabled(s.cornerRedo.empty());
    if (ImGui::Button(trLabel("Redo move"))) panel.redoCornerMove();
    ImGui::EndDisabled();
    if (pending) {
        ImGui::SameLine();
        ImGui::TextUnformatted(tr("Working"));
    }
}

}  // namespace

// The arrow keys step the selected corner, only while this window has focus
// and no field takes the keys. Presses come from the window's key events,
// which keep a tap too short for any frame to see the key down; repeats of a
// held key come from the UI's key state.
void RipPanel::nudgeCorner(RipSourceState& s) {
    // Nudging needs a selected corner from 0 to 3, no drag in progress, no active text field, and
    // focus on this window or one of its children.
    if (selectedCorner < 0 || selectedCorner > 3 || dragCorner >= 0 || ripTextFieldActive() ||
        !ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows))
        return;
    // Arrow keys are claimed before they are read, so this frame's keyboard navigation cannot move
    // the focus.
    RipCanvasUi::claimArrowKeys();
    const ImGuiIO& io = ImGui::GetIO();
    std::array<RipArrowKeyState, 4> keys;
    const ImGuiKey arrows[] = {ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow, ImGuiKey_DownArrow};
    for (size_t i = 0; i < keys.size(); ++i) {
        const int index = ImGui::GetKeyIndex(arrows[i]);
        // Each key records its index, its press count from the window's key events, and whether
        // this frame is a repeat. Requiring a held duration above zero leaves out the first frame,
        // whose press comes from the count.
        keys[i] = {index, Input::keyPressCount(index),
                   ImGui::IsKeyPressed(index, true) && io.KeysDownDuration[index] > 0.0f};
    }
    RipRules::nudgeByArrows(s, selectedCorner, RipRules::arrowSteps(Input::framePresses(), keys, io.KeyShift),
                            nudgeBurst);
}

// Runs in this order: layout, keyboard nudge, source canvas with dragging, a preview request for
// the resulting corners, output canvas, settings, commit buttons. Last, the controls' height is
// measured for the next frame.
void RipPanel::drawCornersTab(ExportRefs exports, const RecentFiles* recentFiles, const Source& source,
                              RipSourceState& s) {
    const CornersLayout tab = cornersLayout(cornersControlsHeight);
    // The nudge runs before the source canvas, so this frame already draws the moved corner.
    nudgeCorner(s);
    const ImVec2 groupStart = ImGui::GetCursorScreenPos();
    drawSourceCanvas(*this, source, s, tab);

    // The preview for this frame's corners.
    const std::array<int32_t, 2> size = outputSize(s.corners);
    // Size and validity are worked out from the corners after this frame's drag and nudge.
    cornersInvalid = !isValidQuad(RipRules::quadOf(s.corners));
    sizeTooLarge = RipRules::sizeTooLarge(size[0], size[1]);
    // With invalid corners or an oversized output, the pending preview is cancelled. Otherwise a
    // preview is requested, keyed by the source owner, corners, size, filter and whether a drag is
    // under way.
    if (cornersInvalid || sizeTooLarge) {
        cancelPreview();
    } else {
        requestPreview(source, RipRules::previewKey(source.owner.get(), s.corners, size[0], size[1], filter,
                                                    dragCorner >= 0));
    }

    const ImGuiStyle& style = ImGui::GetStyle();
    // When stacked, the output group goes below the source group. Otherwise it goes to its right.
    if (tab.stacked) ImGui::SetCursorScreenPos(ImVec2(groupStart.x, groupStart.y + tab.group.y + style.ItemSpacing.y));
    else ImGui::SameLine();
    drawOutputCanvas(*this, tab, size);

    const float below = tab.stacked ? 2.0f * tab.group.y + style.ItemSpacing.y : tab.group.y;
    // The controls start below the space the layout reserved for the groups, whatever the canvases
    // actually took.
    ImGui::SetCursorScreenPos(ImVec2(groupStart.x, groupStart.y + below + style.ItemSpacing.y));
    const float controlsStart = ImGui::GetCursorPosY();
    drawOutputSettings(*this, s);
    drawCommitButtons(*this, exports, recentFiles, source, s, size);
    // The measured height feeds the next frame's cornersLayout, so the canvases are sized to leave
    // room for the controls.
    cornersControlsHeight = ImGui::GetCursorPosY() - controlsStart;
}
