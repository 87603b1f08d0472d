// The source canvas keeps the arrow keys it nudges corners with: with the
// keyboard navigation on, an arrow held on a frame the canvas claims them
// leaves the focus where it was. Driven through a UI context with no window.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "tools/image_tools/rip_canvas_ui.h"
#include "ui/headless_ui.h"

namespace {

TEST(RipCanvasKeys, ClaimedArrowsLeaveTheKeyboardFocusWhereItIs) {
    const struct {
        const char* name;
        ImGuiKey key;
        bool claimed;
        bool focusMoves;
    } cases[] = {
        {"Right unclaimed moves to the next button", ImGuiKey_RightArrow, false, true},
        {"Right claimed", ImGuiKey_RightArrow, true, false},
        {"Down unclaimed moves to the button below", ImGuiKey_DownArrow, false, true},
        {"Down claimed", ImGuiKey_DownArrow, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessUi ui;
        ImGuiIO& io = ImGui::GetIO();
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        // Key codes of a window system; the navigation wants every key mapped.
        for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = 300 + key;
        ImGuiID start = 0;
        bool focused = false;
        const auto draw = [&] {
            ImGui::Button("start");
            start = ImGui::GetItemID();
            if (!focused) {
                ImGui::SetFocusID(start, ImGui::GetCurrentWindow());
                focused = true;
            }
            ImGui::SameLine();
            ImGui::Button("right");
            ImGui::Button("below");
            if (c.claimed) RipCanvasUi::claimArrowKeys();
        };
        ui.frame(draw);
        ui.frame(draw);
        ASSERT_EQ(GImGui->NavId, start);
        io.KeysDown[io.KeyMap[c.key]] = true;
        ui.frame(draw);
        ui.frame(draw);
        io.KeysDown[io.KeyMap[c.key]] = false;
        for (int i = 0; i < 3; ++i) ui.frame(draw);
        EXPECT_EQ(GImGui->NavId != start, c.focusMoves);
    }
}

}  // namespace
