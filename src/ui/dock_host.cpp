/*
 * Lays out docked windows from a DockLayout tree of splits and leaves, and keeps that tree in the
 * ImGui ini file through a custom settings handler. Each frame, beginFrame stores the area and the
 * shown window names, computes node rectangles, handles divider drags and draws tab strips. Then
 * each window calls beginWindow and endWindow, which pin it to its leaf only when it is that
 * leaf's visible tab. endFrame pushes the drawn windows and the DockSpace window behind everything
 * else. While followsDockSpace is set, the default layout is rebuilt on width or font-size
 * changes; dragging a divider clears it.
 */
#include "ui/dock_host.h"

#include <algorithm>
#include <imgui.h>
#include <imgui_internal.h>

#include "platform/text.h"
#include "ui/widgets.h"

namespace DockHostUi {

namespace {

// The ini section type: entries are written under this name and read back by its hash, so renaming
// it leaves earlier saved layouts unread.
constexpr const char* handlerName = "QuorvelDock";

// Lines of the entry being read; applied only when they make a valid tree.
struct ReadState {
    // Nodes in the order their lines appear in the file.
    DockLayout::Layout pending;
    bool followsDockSpace = false;
    // Any line that fails to parse spoils the whole entry.
    bool broken = false;
};

constexpr const char* defaultMark = "Default=1";
// One file-scope record shared by every handler callback; it is reset when an entry opens and
// after it is applied.
ReadState reading;

// Only the Main entry is accepted; returning null for other names makes ImGui skip their lines.
void* readOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
    if (std::string_view(name) != "Main") return nullptr;
    reading = ReadState{};
    return handler->UserData;
}

void readLine(ImGuiContext*, ImGuiSettingsHandler*, void*, const char* line) {
    if (*line == '\0') return;
    if (std::string_view(line) == defaultMark) {
        reading.followsDockSpace = true;
        return;
    }
    if (std::optional<DockLayout::Node> node = DockLayout::parseNodeLine(line))
        reading.pending.nodes.push_back(std::move(*node));
    else
        reading.broken = true;
}

// A broken or invalid tree is dropped and the current layout stays. The built width and font size
// are set to -1, which no real size equals, so a layout that follows the dock space is rebuilt at
// the next size check.
void applyAll(ImGuiContext*, ImGuiSettingsHandler* handler) {
    auto* host = static_cast<DockHost*>(handler->UserData);
    if (!reading.broken && DockLayout::isValid(reading.pending)) {
        host->layout = std::move(reading.pending);
        host->readFromFile = true;
        host->followsDockSpace = reading.followsDockSpace;
        host->builtWidth = host->builtFontSize = -1.0f;  // built again for this window
    }
    reading = ReadState{};
}

void writeAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
    const auto* host = static_cast<const DockHost*>(handler->UserData);
    // An empty layout writes no entry at all; otherwise there is a header, the optional default
    // mark, one line per node and a closing blank line.
    if (host->layout.nodes.empty()) return;
    out->appendf("[%s][Main]\n", handlerName);
    if (host->followsDockSpace) out->appendf("%s\n", defaultMark);
    for (const std::string& line : DockLayout::serialize(host->layout)) out->appendf("%s\n", line.c_str());
    out->append("\n");
}

// The height of one framed line, for example a 13 px font with 3 px vertical padding gives 19 px.
float frameLineHeight() { return ImGui::GetFontSize() + 2.0f * ImGui::GetStyle().FramePadding.y; }

// A single shown window gets its whole leaf, with no strip.
bool hasTabStrip(const DockHost& host, int node) { return DockLayout::shownTabs(host.layout, node, host.shown).size() >= 2; }

ImVec2 toVec(float x, float y) { return ImVec2(x, y); }

// Labels are shown without their ID part and translated. While input is blocked the tabs are still
// drawn but take no clicks or hover.
void drawTabStrip(DockHost& host, int node, bool inputBlocked) {
    const std::vector<std::string> tabs = DockLayout::shownTabs(host.layout, node, host.shown);
    if (tabs.size() < 2) return;
    const DockLayout::Rect& r = host.rects[size_t(node)];
    const float height = frameLineHeight();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(toVec(r.x, r.y), toVec(r.x + r.width, r.y + height), ImGui::GetColorU32(ImGuiCol_TitleBg));
    const int visible = DockLayout::visibleTab(host.layout, node, tabs);
    const ImGuiStyle& style = ImGui::GetStyle();
    float x = r.x;
    ImGui::PushID(node);
    for (size_t i = 0; i < tabs.size(); ++i) {
        const std::string label = Text::textBeforeId(tabs[i]);
        const char* shownLabel = tr(label.c_str());
        const float width = ImGui::CalcTextSize(shownLabel).x + 2.0f * style.FramePadding.x;
        // Tabs stop at the first one that would overflow the leaf. Example: a 200 px leaf with
        // tabs 90 and 120 px wide; the second would end at 211 px, counting the 1 px gap, so it is
        // dropped.
        if (x + width > r.x + r.width) break;
        ImGui::SetCursorScreenPos(toVec(x, r.y));
        ImGui::PushID(static_cast<int>(i));
        const bool selected = static_cast<int>(i) == visible;
        bool pressed = false;
        if (!inputBlocked) pressed = ImGui::InvisibleButton("##tab", toVec(width, height));
        const bool hovered = !inputBlocked && ImGui::IsItemHovered();
        const ImU32 colour = ImGui::GetColorU32(selected ? ImGuiCol_TabActive : hovered ? ImGuiCol_TabHovered : ImGuiCol_Tab);
        draw->AddRectFilled(toVec(x, r.y), toVec(x + width, r.y + height), colour, style.TabRounding,
                            ImDrawFlags_RoundCornersTop);
        draw->AddText(toVec(x + style.FramePadding.x, r.y + style.FramePadding.y), ImGui::GetColorU32(ImGuiCol_Text),
                      shownLabel);
        // Clicking the visible tab again does nothing; another tab is selected and the ini file is
        // marked for saving.
        if (pressed && !selected) {
            DockLayout::selectTab(host.layout, tabs[i]);
            ImGui::MarkIniSettingsDirty();
        }
        ImGui::PopID();
        x += width + 1.0f;
    }
    ImGui::PopID();
}

// Pointer over a divider only when no floating window or popup is in the way.
bool pointerReachesColumns(const DockHost& host) {
    // With nothing hovered the pointer counts as reaching the columns; otherwise the hovered
    // window's root must be the DockSpace window, a docked window drawn this frame, or a shown
    // one.
    const ImGuiWindow* hovered = GImGui->HoveredWindow;
    if (!hovered) return true;
    const ImGuiWindow* root = hovered->RootWindow;
    if (std::string_view(root->Name) == "DockSpace") return true;
    return std::find(host.drawn.begin(), host.drawn.end(), root->Name) != host.drawn.end() ||
           std::find(host.shown.begin(), host.shown.end(), root->Name) != host.shown.end();
}

// A drag ends when input is blocked, the button is released, or the node index is past the end
// because the layout was replaced mid-drag.
void handleDividers(DockHost& host, bool inputBlocked) {
    const ImGuiIO& io = ImGui::GetIO();
    const float unit = Widgets::unit();
    // The grab band on each side of a divider, for example 3 px at unit 1, and never under 2 px.
    const float reach = std::max(2.0f, 3.0f * unit);
    if (host.dragging >= 0 && (inputBlocked || !ImGui::IsMouseDown(ImGuiMouseButton_Left) ||
                               host.dragging >= int(host.layout.nodes.size()))) {
        host.dragging = -1;
    }
    int hoveredSplit = -1;
    for (size_t i = 0; i < host.layout.nodes.size(); ++i) {
        const DockLayout::Node& node = host.layout.nodes[i];
        if (!node.isSplit()) continue;
        const DockLayout::Rect& r = host.rects[i];
        // A side with nothing shown has given its width away: no divider.
        if (host.rects[size_t(node.first)].width <= 0.0f || host.rects[size_t(node.second)].width <= 0.0f) continue;
        // The divider lies at the left edge of the split's second child.
        const float x = host.rects[size_t(node.second)].x;
        const bool over = io.MousePos.x >= x - reach && io.MousePos.x <= x + reach && io.MousePos.y >= r.y &&
                          io.MousePos.y <= r.y + r.height;
        // Only the first divider under the pointer is taken, so overlapping bands resolve to the
        // earlier node.
        if (over && hoveredSplit < 0 && !inputBlocked && pointerReachesColumns(host)) hoveredSplit = int(i);
        if (host.dragging == int(i) || (over && hoveredSplit == int(i))) {
            ImGui::GetForegroundDrawList()->AddLine(
                toVec(x, r.y), toVec(x, r.y + r.height),
                ImGui::GetColorU32(host.dragging == int(i) ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered),
                std::max(1.0f, 2.0f * unit));
        }
    }
    // A drag starts only on a fresh click while no other drag is active, and records where it
    // began.
    if (host.dragging < 0 && hoveredSplit >= 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        host.dragging = hoveredSplit;
        host.dragStartX = io.MousePos.x;
        host.dragStartShare = host.layout.nodes[size_t(hoveredSplit)].share;
    }
    if (host.dragging >= 0 || hoveredSplit >= 0) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (host.dragging < 0) return;
    DockLayout::Node& node = host.layout.nodes[size_t(host.dragging)];
    // The share is computed from the start of the drag and the total mouse travel, not frame by
    // frame, so small per-frame steps do not pile up.
    const float share = DockLayout::dragShare(host.rects[size_t(host.dragging)].width, host.dragStartShare,
                                              io.MousePos.x - host.dragStartX, 64.0f * unit);
    // On a change the rectangles are computed again at once, so this frame's tab strips and
    // windows already use the new split.
    if (share != node.share) {
        node.share = share;
        host.followsDockSpace = false;  // the user's layout from now on
        ImGui::MarkIniSettingsDirty();
        host.rects = DockLayout::nodeRects(host.layout, host.area, &host.shown);
    }
}

}  // namespace

// The host's address is stored as user data, so the host must outlive the handler; it must be
// registered before the ini file is loaded for the saved layout to be read.
void registerSettingsHandler(DockHost& host) {
    ImGuiSettingsHandler handler;
    handler.TypeName = handlerName;
    handler.TypeHash = ImHashStr(handlerName);
    handler.ReadOpenFn = readOpen;
    handler.ReadLineFn = readLine;
    handler.ApplyAllFn = applyAll;
    handler.WriteAllFn = writeAll;
    handler.UserData = &host;
    GImGui->SettingsHandlers.push_back(handler);
}

// Only a layout read from the file, which the layout rules also accept as keepable.
bool savedLayoutKeepable(const DockHost& host) { return host.readFromFile && DockLayout::isKeepable(host.layout); }

// The width and font size are recorded for followDockSpace to compare against; any drag is
// cancelled because the node indices change.
void buildDefault(DockHost& host, float width, float height, float fontSize) {
    host.layout = DockLayout::buildDefault(width, height, fontSize);
    host.followsDockSpace = true;
    host.builtWidth = width;
    host.builtFontSize = fontSize;
    host.dragging = -1;
    host.rects = DockLayout::nodeRects(host.layout, host.area, &host.shown);
    ImGui::MarkIniSettingsDirty();
}

void followDockSpace(DockHost& host, float width, float height, float fontSize) {
    // A minimised window has no width; the layout waits for it to return.
    if (!host.followsDockSpace || width < 1.0f) return;
    // Height is not compared, so a change in height alone keeps the layout.
    if (width == host.builtWidth && fontSize == host.builtFontSize) return;
    // Tab placement is kept; the rectangles are left to the next beginFrame, which computes them
    // again.
    host.layout = DockLayout::rebuildDefaultKeepingTabs(host.layout, width, height, fontSize);
    host.builtWidth = width;
    host.builtFontSize = fontSize;
    host.dragging = -1;
    ImGui::MarkIniSettingsDirty();
}

// The drawn list is cleared for this frame's beginWindow calls; an empty layout skips divider and
// strip handling.
void beginFrame(DockHost& host, const DockLayout::Rect& area, std::vector<std::string> shown, bool inputBlocked) {
    host.area = area;
    host.shown = std::move(shown);
    host.drawn.clear();
    host.rects = DockLayout::nodeRects(host.layout, area, &host.shown);
    if (host.layout.nodes.empty()) return;
    handleDividers(host, inputBlocked);
    for (size_t i = 0; i < host.layout.nodes.size(); ++i)
        if (!host.layout.nodes[i].isSplit()) drawTabStrip(host, int(i), inputBlocked);
}

// Returns false when the name has no leaf, the rectangles are shorter than the layout, or another
// tab is visible there. Call endWindow only after true, since the false paths have already ended.
bool beginWindow(DockHost& host, const char* name, int extraFlags) {
    const int node = DockLayout::leafOf(host.layout, name);
    if (node < 0 || size_t(node) >= host.rects.size()) return false;
    const std::vector<std::string> tabs = DockLayout::shownTabs(host.layout, node, host.shown);
    const int visible = DockLayout::visibleTab(host.layout, node, tabs);
    if (visible < 0 || tabs[size_t(visible)] != name) return false;
    DockLayout::Rect r = host.rects[size_t(node)];
    // The window starts below the strip; its height stays at zero or more when the leaf is shorter
    // than the strip.
    if (hasTabStrip(host, node)) {
        const float strip = frameLineHeight();
        r.y += strip;
        r.height = std::max(0.0f, r.height - strip);
    }
    ImGui::SetNextWindowPos(toVec(r.x, r.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(toVec(r.width, r.height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus | extraFlags;
    host.drawn.emplace_back(name);
    // A focus request from selectWindow is used once and then cleared.
    if (host.focusNext == name) {
        ImGui::SetNextWindowFocus();
        host.focusNext.clear();
    }
    // When Begin returns false, End is still required and is called here.
    if (ImGui::Begin(name, nullptr, flags)) return true;
    ImGui::End();
    return false;
}

void endWindow() { ImGui::End(); }

// Pinned like a docked window but outside the layout: it is not added to the drawn list, so
// endFrame does not send it to the back.
bool beginAlone(const char* name, const DockLayout::Rect& area) {
    ImGui::SetNextWindowPos(toVec(area.x, area.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(toVec(area.width, area.height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin(name, nullptr, flags)) return true;
    ImGui::End();
    return false;
}

// Going in reverse, each earlier window is pushed behind the later ones, so the first one drawn
// ends up furthest back. The DockSpace window goes last, behind them all, and floating windows
// stay above.
void endFrame(DockHost& host) {
    for (auto it = host.drawn.rbegin(); it != host.drawn.rend(); ++it)
        if (ImGuiWindow* window = ImGui::FindWindowByName(it->c_str())) ImGui::BringWindowToDisplayBack(window);
    if (ImGuiWindow* dockSpace = ImGui::FindWindowByName("DockSpace")) ImGui::BringWindowToDisplayBack(dockSpace);
}

// False when the layout has no such tab; otherwise the window gets focus the next time beginWindow
// runs for it.
bool selectWindow(DockHost& host, const char* name) {
    if (!DockLayout::selectTab(host.layout, name)) return false;
    host.focusNext = name;
    ImGui::MarkIniSettingsDirty();
    return true;
}

// Checks this frame's shown list, as passed to beginFrame.
bool isShown(const DockHost& host, const char* name) {
    return std::find(host.shown.begin(), host.shown.end(), name) != host.shown.end();
}

}  // namespace DockHostUi
