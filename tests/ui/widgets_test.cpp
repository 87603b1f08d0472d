// The kit's rows driven through a UI context with no window.
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <imgui_internal.h>

#include "headless_ui.h"
#include "support/language_scope.h"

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
            [&] { return Widgets::sliderRow("Strength", value, 0.0f, 10.0f, 0.5f, "%.2f", "How strong."); },
            c.input);
        EXPECT_EQ(changed, c.changed);
        EXPECT_FLOAT_EQ(value, c.after);
    }
    int size = 32;
    EXPECT_TRUE(drive([&] { return Widgets::sliderRow("Colors", size, 1, 32, 8, "%d", ""); }, altWheelUp));
    EXPECT_EQ(size, 32);  // clamped, still a change
    size = 12;
    EXPECT_TRUE(drive([&] { return Widgets::sliderRow("Colors", size, 1, 32, 8, "%d", ""); }, rightClick));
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

// A language in which one translation ("Tile") is itself an English text:
// a label translated twice would show "Kachelmuster".
const TestSupport::TranslationEntries widgetLabelLanguage = {
    {"Pixel grid", "Grille de pixels"}, {"Wrap", "Tile"},         {"Tile", "Kachelmuster"},
    {"Auto", "Automatique"},            {"Typed", "Saisie"},       {"Power of 2", "Puissance de deux cotes"},
};

TEST(Widgets, CheckboxesShowTheirLabelTranslatedOnce) {
    TestSupport::LanguageScope language("widget-checkbox-labels", widgetLabelLanguage);
    const struct {
        const char* name;
        std::function<void(bool&)> draw;
        const char* shown;
    } cases[] = {
        {"a label with an id", [](bool& on) { Widgets::styledCheckbox("Pixel grid###grid", on); }, "Grille de pixels"},
        {"a plain label", [](bool& on) { Widgets::styledCheckbox("Wrap", on); }, "Tile"},
        {"the checkbox row", [](bool& on) { Widgets::checkboxRow("Wrap", on, "Repeats the edges."); }, "Tile"},
        {"an id alone", [](bool& on) { Widgets::styledCheckbox("##atlas", on); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessUi ui;
        bool on = true;
        float width = 0.0f, expected = 0.0f;
        ui.frame([&] {
            c.draw(on);
            width = ImGui::GetItemRectSize().x;
            const float label = *c.shown ? ImGui::CalcTextSize(c.shown).x + ImGui::GetStyle().ItemInnerSpacing.x : 0.0f;
            expected = std::floor(0.86f * ImGui::GetFontSize()) + label;
        });
        EXPECT_FLOAT_EQ(width, expected);
    }
}

TEST(Widgets, ThreeChoiceComboShowsItsChoicesTranslated) {
    TestSupport::LanguageScope language("widget-combo-choices", widgetLabelLanguage);
    HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    int mode = 0;
    ImVec2 centre;
    const auto combo = [&] {
        ImGui::SetNextItemWidth(60.0f);
        Widgets::threeChoiceCombo("##size", mode, "Auto", "Typed", "Power of 2");
        centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                        (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
    };
    ui.frame(combo);
    io.MousePos = centre;
    ui.frame(combo);
    io.MouseDown[0] = true;
    ui.frame(combo);
    io.MouseDown[0] = false;
    float widest = 0.0f;
    for (int i = 0; i < 3; ++i)
        ui.frame([&] {
            combo();
            for (const char* shown : {"Automatique", "Saisie", "Puissance de deux cotes"})
                widest = std::max(widest, ImGui::CalcTextSize(shown).x);
        });
    const ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_TRUE(popup && popup->Active) << "the combo did not open";
    // The list is as wide as its widest item.
    EXPECT_NEAR(popup->ContentSize.x, widest, 1.0f);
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

// Given no gap or row end, the kit takes the style's item spacing and the
// window's right content edge. The fixture's window spans 0..600 with the
// default 8-pixel padding, so its content ends at 592; a 100-pixel item at
// the row's start ends at 108. The spacing is set to 13, not the default 8,
// so a rule that ignored the style would keep a 472-pixel item on the row.
TEST(Widgets, SameLineIfFitsTakesTheStyleSpacingAndTheWindowEdge) {
    struct Case {
        const char* name;
        float width;
        float gap, rowRight;  // negative: the kit's default
        bool stays;
        float nextX;  // where the next item starts
    };
    const std::vector<Case> cases = {
        {"ends exactly at the window's edge after the style's spacing", 471, -1, -1, true, 121},
        {"one pixel past the window's edge", 472, -1, -1, false, 8},
        {"a gap given replaces the style's", 484, 0, -1, true, 108},
        {"a row end given replaces the window's edge", 179, -1, 300, true, 121},
        {"one pixel past the row end given", 180, -1, 300, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessUi ui;
        ImGui::GetStyle().ItemSpacing.x = 13.0f;
        bool stays = !c.stays;
        float nextX = -1.0f;
        ui.frame([&] {
            ImGui::Dummy(ImVec2(100.0f, 20.0f));
            ASSERT_FLOAT_EQ(ImGui::GetItemRectMax().x, 108.0f);
            stays = Widgets::sameLineIfFits(c.width, c.gap, c.rowRight);
            nextX = ImGui::GetCursorScreenPos().x;
        });
        EXPECT_EQ(stays, c.stays);
        EXPECT_FLOAT_EQ(nextX, c.nextX);
    }
}

}  // namespace
