// A canvas's toolbar wraps its grid checkbox inside the canvas's own column:
// the left of two side-by-side canvases once kept it on the row and ran it
// into the right one. Drawn in a UI context with no window.
#include <gtest/gtest.h>

#include <imgui.h>

#include "tools/image_tools/rip_canvas_ui.h"
#include "ui/headless_ui.h"

namespace {

TEST(RipViewToolbar, GridCheckboxStaysInsideItsColumn) {
    const struct {
        const char* name;
        float columnWidth;
        bool onToolbarRow;
    } cases[] = {
        {"a wide column keeps it on the row", 560.0f, true},
        {"a narrow column wraps it", 240.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessUi ui;
        CanvasView view;
        bool grid = false;
        ImVec2 rowStart, checkboxMin, checkboxMax;
        ui.frame([&] {
            rowStart = ImGui::GetCursorScreenPos();
            ImGui::BeginGroup();
            RipCanvasUi::drawViewToolbar("src", view, &grid, nullptr, c.columnWidth);
            checkboxMin = ImGui::GetItemRectMin();
            checkboxMax = ImGui::GetItemRectMax();
            ImGui::EndGroup();
        });
        EXPECT_LE(checkboxMax.x, rowStart.x + c.columnWidth);
        EXPECT_EQ(checkboxMin.y < rowStart.y + ImGui::GetFrameHeight(), c.onToolbarRow);
    }
}

}  // namespace
