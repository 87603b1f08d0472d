// The status bar's buttons, clicked in a UI context with no window.
#include "ui/status_bar.h"

#include <gtest/gtest.h>

#include "headless_ui.h"
#include "ui/ui_panels.h"

namespace {

struct Bar {
    HeadlessUi ui;
    UiPanels panels;
    AppState state;

    Bar() { ImGui::GetIO().DisplaySize = ImVec2(1000, 600); }
    void run() {
        ui.rawFrame([&] { StatusBar::draw(panels, state); });
    }
    // A click (press and release) at the bar's right end, where the last
    // button sits.
    void clickLastButton() {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(1000 - 10 - 12, 600 - 14);
        run();
        io.MouseDown[ImGuiMouseButton_Left] = true;
        run();
        io.MouseDown[ImGuiMouseButton_Left] = false;
        run();
    }
};

TEST(StatusBar, ActionButtonRunsOnceAndGoes) {
    Bar bar;
    int undone = 0;
    setStatusWithUndo(bar.state, "Removed 3 colours.", [&] { ++undone; });
    bar.run();
    bar.clickLastButton();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(bar.state.status.action);
    EXPECT_TRUE(bar.state.status.actionLabel.empty());
    EXPECT_EQ(bar.state.status.text, "Removed 3 colours.");
    bar.clickLastButton();
    EXPECT_EQ(undone, 1);
}

TEST(StatusBar, CutMessageOpensWholeInDetails) {
    Bar bar;
    std::string message = "The export could not be written:";
    while (message.size() < 400) message += " a long reason";
    setStatus(bar.state, message, StatusKind::Error);
    bar.run();
    bar.clickLastButton();
    ASSERT_EQ(bar.state.prompts.size(), 1u);
    const Prompt& details = bar.state.prompts.front();
    EXPECT_EQ(details.id, "");
    EXPECT_EQ(details.title, "Details");
    EXPECT_EQ(details.message, message);
    ASSERT_EQ(details.buttons.size(), 1u);
    EXPECT_EQ(details.buttons[0].label, "Close");
    EXPECT_FALSE(details.buttons[0].action);
    EXPECT_EQ(details.defaultButton, 0);
    EXPECT_LT(details.escapeButton, 0);  // Escape chooses the last button
}

TEST(StatusBar, ShortMessageHasNoDetails) {
    Bar bar;
    setStatus(bar.state, "Saved.", StatusKind::Success);
    bar.run();
    bar.clickLastButton();
    EXPECT_TRUE(bar.state.prompts.empty());
}

}  // namespace
