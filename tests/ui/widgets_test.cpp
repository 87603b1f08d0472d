// The kit's rows driven through a UI context with no window.
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "headless_ui.h"

namespace {

// Returns whether the row reported a change on the frame the input came.
bool drive(const std::function<bool()>& row, const std::function<void(ImGuiIO&)>& input) {
    HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(-100, -100);
    ImVec2 centre;
    ui.frame([&] {
        row();
        centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                        (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
    });
    io.MousePos = centre;
    ui.frame([&] { row(); });
    input(io);
    bool changed = false;
    ui.frame([&] { changed = row(); });
    return changed;
}

void rightClick(ImGuiIO& io) { io.MouseDown[ImGuiMouseButton_Right] = true; }
void altWheelUp(ImGuiIO& io) {
    io.KeyAlt = true;
    io.MouseWheel = 1.0f;
}

TEST(Widgets, SliderRowResetAndWheel) {
    struct Case {
        const char* name;
        float value;
        std::function<void(ImGuiIO&)> input;
        bool changed;
        float after;
    };
    const std::vector<Case> cases = {
        {"right-click resets to the default", 0.7f, rightClick, true, 0.5f},
        {"right-click at the default reports nothing", 0.5f, rightClick, false, 0.5f},
        {"Alt + wheel up steps 1 % of the range, clamped", 9.95f, altWheelUp, true, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float value = c.value;
        const bool changed = drive(
            [&] { return Widgets::sliderFloatRow("Strength", value, 0.0f, 10.0f, 0.5f, "%.2f", "How strong."); },
            c.input);
        EXPECT_EQ(changed, c.changed);
        EXPECT_FLOAT_EQ(value, c.after);
    }
    int size = 32;
    EXPECT_TRUE(drive([&] { return Widgets::sliderIntRow("Colors", size, 1, 32, 8, "%d", ""); }, altWheelUp));
    EXPECT_EQ(size, 32);  // clamped, still a change
    size = 12;
    EXPECT_TRUE(drive([&] { return Widgets::sliderIntRow("Colors", size, 1, 32, 8, "%d", ""); }, rightClick));
    EXPECT_EQ(size, 8);
}

TEST(Widgets, SearchPassShowsMatchingRowsOnly) {
    struct Case {
        const char* name;
        const char* search;
        int matches;
        std::vector<bool> rowsShown;  // Dither, Outline
    };
    const std::vector<Case> cases = {
        {"dith str finds Dither through its help", "dith str", 1, {true, false}},
        {"a word of the section title shows the whole section", "COLORS", 1, {true, true}},
        {"nothing matches", "zebra", 0, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessUi ui;
        int matches = -1;
        std::vector<bool> shown;
        ui.frame([&] {
            Widgets::beginSearchPass(c.search);
            bool open = false;
            EXPECT_TRUE(Widgets::sectionHeaderRow("Colors", open));
            shown.push_back(Widgets::rowMatchesSearch("Dither", "Dither strength of the pattern."));
            ImGui::Button("between rows");
            shown.push_back(Widgets::rowMatchesSearch("Outline", "Draws a line around shapes."));
            matches = Widgets::endSearchPass();
            EXPECT_FALSE(Widgets::searchPassRunning());
            EXPECT_FALSE(open);  // a search does not open or close sections
        });
        EXPECT_EQ(matches, c.matches);
        EXPECT_EQ(shown, c.rowsShown);
    }
    // Outside a pass every row shows.
    HeadlessUi ui;
    ui.frame([&] { EXPECT_TRUE(Widgets::rowMatchesSearch("Outline", "")); });
}

// An open combo still shows its value in its own box: everything the box
// draws stays inside it while the list hangs below.
TEST(Widgets, OpenComboKeepsItsValueInItsBox) {
    HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(-100, -100);
    ImRect box;
    int firstVertex = 0;
    bool open = false;
    const auto combo = [&] {
        ImGui::SetNextItemWidth(200.0f);
        firstVertex = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        open = Widgets::beginComboFrame("##value", "Commodore 64");
        if (!open) {
            box = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            return;
        }
        ImGui::Selectable("CGA");
        ImGui::Selectable("Commodore 64");
        ImGui::EndCombo();
    };
    ui.frame(combo);
    io.MousePos = box.GetCenter();
    ui.frame(combo);
    io.MouseDown[ImGuiMouseButton_Left] = true;
    ui.frame(combo);
    io.MouseDown[ImGuiMouseButton_Left] = false;
    // The list takes its place below the box after its first frame.
    for (int i = 0; i < 3; ++i) ui.frame(combo);
    ASSERT_TRUE(open);
    const ImGuiWindow* window = ImGui::FindWindowByName("Test");
    ASSERT_NE(window, nullptr);
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    ASSERT_GT(vertices.Size, firstVertex);
    ImRect drawn(vertices[firstVertex].pos, vertices[firstVertex].pos);
    for (int i = firstVertex; i < vertices.Size; ++i) drawn.Add(vertices[i].pos);
    box.Expand(1.0f);
    EXPECT_TRUE(box.Contains(drawn)) << "box " << box.Min.y << ".." << box.Max.y << ", drawn " << drawn.Min.y
                                     << ".." << drawn.Max.y;
}


}  // namespace
