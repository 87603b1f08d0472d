/*
 * Immediate-mode drawing and input for the Image Tools canvases, built on the RipCanvas
 * arithmetic. Each frame a canvas goes through these steps: drawViewToolbar edits the CanvasView;
 * layoutCanvas places the image; an invisible button covers the canvas; handleCanvasZoomPan and
 * autoScrollCanvas read that item and the mouse to change pan and zoom; then drawCanvasImage,
 * drawHandle and drawEdgeLine paint on the window's draw list. The only state kept is the panel's
 * checker texture, which is created once and then reused.
 */
#include "tools/image_tools/rip_canvas_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <imgui_internal.h>

#include "gpu/gpu_texture.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace RipCanvasUi {

namespace {

ImTextureID textureId(const Texture2D& texture) {
    // The texture's numeric id is passed to ImGui as its texture handle by way of intptr_t.
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture.id));
}

}  // namespace

void drawViewToolbar(const char* id, CanvasView& view, bool* pixelGrid, const char* info, float rowWidth) {
    // The row's right edge is taken before anything is drawn, so the wrap checks below measure
    // from the row's start.
    const float rowRight = ImGui::GetCursorScreenPos().x + rowWidth;
    ImGui::PushID(id);
    // Toolbar buttons sit 3 units apart. The vertical spacing is left unchanged.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f * Widgets::unit(), ImGui::GetStyle().ItemSpacing.y));
    // The Fit toggle can only turn fit on; clicking it while lit leaves it on. layoutCanvas then
    // recomputes zoom and pan.
    if (Widgets::toolbarToggle("Fit###fit", view.fit, nullptr)) view.fit = true;
    struct Step {
        const char* id;
        const char* label;
        float zoom;
        const char* tooltip;
    };
    const Step steps[] = {{"z1", "1:1", 1.0f, "One image pixel to one screen pixel."},
                          {"z4", "4x", 4.0f, nullptr},
                          {"z8", "8x", 8.0f, nullptr}};
    for (const Step& step : steps) {
        ImGui::SameLine();
        ImGui::PushID(step.id);
        // A step lights only when fit is off and the zoom equals it exactly, so a zoom reached by
        // the wheel lights none. Picking a step also recentres the pan.
        if (Widgets::toolbarToggle(step.label, !view.fit && view.zoom == step.zoom, step.tooltip)) {
            view.fit = false;
            view.zoom = step.zoom;
            view.panX = view.panY = 0.0f;
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    // Shown as a rounded percentage; for example, 0.333 shows as 33%.
    ImGui::Text("%d%%", static_cast<int>(std::lround(view.zoom * 100.0f)));
    if (pixelGrid) {
        // The checkbox stays on the row only if it fits before rowRight. Otherwise it wraps to a
        // new line.
        Widgets::sameLineIfFits(Widgets::checkboxWidth("Pixel grid"), 10.0f * Widgets::unit(), rowRight);
        Widgets::styledCheckbox("Pixel grid###grid", *pixelGrid);
        Widgets::helpTooltip("Lines between pixels. Shows at 4x zoom and up.");
    }
    // The info text may be null or empty, and then nothing is drawn.
    if (info && *info) {
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(info);
    }
    ImGui::PopID();
}

// This must follow the canvas item directly, because IsItemActive and IsItemHovered refer to the
// last item. Dragging with the right or middle button pans, and so does the left button when
// leftPans is set; any pan ends fit mode. For the wheel, the pointer is measured from the canvas
// centre, as wheelZoom expects.
void handleCanvasZoomPan(CanvasView& view, const ImVec2& position, const ImVec2& size, bool leftPans) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool moved = io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f;
    if (ImGui::IsItemActive() && moved &&
        ((io.MouseDown[0] && leftPans) || io.MouseDown[1] || io.MouseDown[2])) {
        view.fit = false;
        view.panX += io.MouseDelta.x;
        view.panY += io.MouseDelta.y;
    }
    if (ImGui::IsItemHovered() && io.MouseWheel != 0.0f) {
        const float cx = io.MousePos.x - (position.x + size.x / 2.0f);
        const float cy = io.MousePos.y - (position.y + size.y / 2.0f);
        RipCanvas::wheelZoom(view, io.MouseWheel, cx, cy);
    }
}

bool autoScrollCanvas(CanvasView& view, float imageWidth, float imageHeight, const ImVec2& position,
                      const ImVec2& size) {
    // Each axis is checked on its own, comparing the image's on-screen length with the canvas.
    // Only an axis where the image overflows can scroll.
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const float dx = RipCanvas::autoScrollStep(mouse.x, position.x, size.x, view.zoom * imageWidth, Widgets::unit());
    const float dy = RipCanvas::autoScrollStep(mouse.y, position.y, size.y, view.zoom * imageHeight, Widgets::unit());
    view.panX += dx;
    view.panY += dy;
    return dx != 0.0f || dy != 0.0f;
}

void ensureCheckerTexture(RipPanel& panel) {
    // A checker id of 0 means none has been made yet. If creation fails, the id stays 0 and
    // creation is tried again on the next call.
    if (panel.checker.id != 0) return;
    // A 2x2 RGBA pattern with the lighter grey on one diagonal and the darker on the other.
    uint8_t pixels[16] = {92, 92, 92, 255, 74, 74, 74, 255, 74, 74, 74, 255, 92, 92, 92, 255};
    const Image image{pixels, 2, 2, 1, PixelFormat::Rgba8};
    if (GpuTexture::create(image, panel.checker)) GpuTexture::setRepeat(panel.checker);
}

void drawCanvasImage(const RipPanel& panel, const RipCanvas::Layout& layout, const Texture2D& texture,
                     RipCanvas::ImageSize image, RipCanvas::CanvasRect canvas, bool grid) {
    const ImVec2 position(canvas.x, canvas.y);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 canvasMax(canvas.x + canvas.width, canvas.y + canvas.height);
    draw->AddRectFilled(position, canvasMax, IM_COL32(30, 30, 30, 255));
    const ImVec2 min(layout.originX, layout.originY);
    const ImVec2 max(min.x + layout.zoom * image.width, min.y + layout.zoom * image.height);
    // The UVs go past 1 so the repeating texture tiles. One 2x2 repeat covers 16 units, so each
    // check is 8 units wide.
    if (panel.checker.id != 0) {
        const float square = 16.0f * Widgets::unit();
        draw->AddImage(textureId(panel.checker), min, max, ImVec2(0, 0),
                       ImVec2((max.x - min.x) / square, (max.y - min.y) / square));
    }
    // The image is drawn over the checker, so transparent pixels show the checks.
    if (texture.id != 0) draw->AddImage(textureId(texture), min, max);
    const int alpha = grid ? RipCanvas::gridAlpha(layout.zoom) : 0;
    if (alpha == 0) return;
    const ImU32 colour = IM_COL32(128, 128, 128, alpha);
    const float zoom = layout.zoom;
    // Only columns that can be on the canvas are drawn. Example: zoom 8 with the image origin 80
    // pixels left of the canvas gives a first column of 10. The last column is capped at the image
    // width, which draws the right-hand edge line.
    const int firstColumn = std::max(0, static_cast<int>(std::floor((position.x - min.x) / zoom)));
    const int lastColumn =
        std::min(static_cast<int>(image.width), static_cast<int>(std::ceil((canvasMax.x - min.x) / zoom)));
    // Lines run only where the image and the canvas overlap. The extra 0.5 lines them up with the
    // pixel-centred x positions.
    const float top = std::max(min.y, position.y) + 0.5f, bottom = std::min(max.y, canvasMax.y) + 0.5f;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        // Each grid line is rounded to a whole pixel and then centred on it, so lines stay one
        // crisp pixel at any zoom.
        const float x = std::floor(min.x + static_cast<float>(column) * zoom + 0.5f) + 0.5f;
        draw->AddLine(ImVec2(x, top), ImVec2(x, bottom), colour);
    }
    const int firstRow = std::max(0, static_cast<int>(std::floor((position.y - min.y) / zoom)));
    const int lastRow =
        std::min(static_cast<int>(image.height), static_cast<int>(std::ceil((canvasMax.y - min.y) / zoom)));
    const float left = std::max(min.x, position.x) + 0.5f, right = std::min(max.x, canvasMax.x) + 0.5f;
    for (int row = firstRow; row <= lastRow; ++row) {
        const float y = std::floor(min.y + static_cast<float>(row) * zoom + 0.5f) + 0.5f;
        draw->AddLine(ImVec2(left, y), ImVec2(right, y), colour);
    }
}

// Each handle is a dark square one pixel larger than a white or amber square, with a dark cross at
// the centre point.
void drawHandle(ImDrawList* draw, float x, float y, bool highlighted) {
    const float h = 7.0f * Widgets::unit();
    draw->AddRectFilled(ImVec2(x - h - 1, y - h - 1), ImVec2(x + h + 1, y + h + 1), IM_COL32(0, 0, 0, 200));
    draw->AddRectFilled(ImVec2(x - h, y - h), ImVec2(x + h, y + h),
                        highlighted ? IM_COL32(255, 196, 0, 255) : IM_COL32(255, 255, 255, 255));
    draw->AddLine(ImVec2(x - h + 2.5f, y + 0.5f), ImVec2(x + h - 1.5f, y + 0.5f), IM_COL32(0, 0, 0, 200));
    draw->AddLine(ImVec2(x + 0.5f, y - h + 2.5f), ImVec2(x + 0.5f, y + h - 1.5f), IM_COL32(0, 0, 0, 200));
}

void drawEdgeLine(ImDrawList* draw, const ImVec2& a, const ImVec2& b) {
    // Each edge is a 3-pixel dark line with a 1-pixel light line on top, so it stays visible over
    // both light and dark images.
    const ImVec2 p(a.x + 0.5f, a.y + 0.5f), q(b.x + 0.5f, b.y + 0.5f);
    draw->AddLine(p, q, IM_COL32(0, 0, 0, 200), 3.0f);
    draw->AddLine(p, q, IM_COL32(255, 255, 255, 240), 1.0f);
}

// This UI version has no key owners: the navigation turns an arrow into a
// move request at the start of the frame and carries it out at the start of
// the next. Dropping the request here, and the first-item request a move
// makes when nothing has the focus, leaves the focus and the highlight alone.
// Tab moves are kept.
void claimArrowKeys() {
    bool held = false;
    // Nothing is cancelled unless at least one arrow key is held.
    for (const ImGuiKey key : {ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow, ImGuiKey_DownArrow})
        held = held || ImGui::IsKeyDown(ImGui::GetKeyIndex(key));
    if (!held) return;
    // Works on ImGui's internal context directly, through imgui_internal.h.
    ImGuiContext& g = *GImGui;
    // When no move was submitted this frame, there is nothing to drop. Tab moves also pass through
    // untouched.
    if (!g.NavMoveSubmitted || (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) return;
    if (g.NavInitRequestFromMove) {
        g.NavInitRequest = g.NavInitRequestFromMove = false;
        g.NavInitResultId = 0;
    }
    ImGui::NavMoveRequestCancel();
}

}  // namespace RipCanvasUi
