// The status bar's buttons, clicked, and its name's tooltip, hovered, in a
// UI context with no window.
#include "ui/status_bar.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>
#include <memory>
#include <string>

#include "app/view/status_bar_facts.h"
#include "headless_ui.h"
#include "ui/ui_panels.h"

namespace {

struct Bar {
    HeadlessUi ui;
    UiPanels panels;
    AppState state;

    Bar() { ImGui::GetIO().DisplaySize = ImVec2(1000, 600); }
    void run() {
        ui.rawFrame([&] { StatusBar::draw(panels, state.document, state.exportOptions, state.status, state.prompts); });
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
    setStatusWithUndo(bar.state.status, "Removed 3 colours.", [&] { ++undone; });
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
    setStatus(bar.state.status, message, StatusKind::Error);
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
    EXPECT_EQ(details.escapeAnswer, EscapeAnswer::LastButton);  // Escape chooses the last button
}

TEST(StatusBar, ShortMessageHasNoDetails) {
    Bar bar;
    setStatus(bar.state.status, "Saved.", StatusKind::Success);
    bar.run();
    bar.clickLastButton();
    EXPECT_TRUE(bar.state.prompts.empty());
}

// Hovering a model's name shows its statistics; an image's name, short
// enough to show whole, has no tooltip.
TEST(StatusBar, ModelNameShowsTheModelStatistics) {
    // The pointer walks along the bar; the width of the tooltip the name
    // gives, or 0 when none shows.
    const auto tooltipOverTheName = [](Bar& bar) {
        for (float x = 20; x < 400; x += 4) {
            ImGui::GetIO().MousePos = ImVec2(x, 600 - 14);
            bar.run();
            bar.run();  // a window's size follows its contents a frame later
            const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
            if (tip && tip->Active) return tip->ContentSize.x;
        }
        return 0.0f;
    };
    Bar bar;
    auto model = std::make_shared<Models::Model>();
    model->meshes.resize(2);
    model->meshes[0].vertexCount = 24;
    model->meshes[0].triangleCount = 12;
    model->meshes[1].vertexCount = 4;
    model->meshes[1].triangleCount = 2;
    model->materials.resize(2);
    bar.state.document.model = model;
    bar.state.document.modelLoaded = true;
    bar.state.document.name = "pair";
    bar.state.document.filePath = "/models/pair.glb";
    bar.run();
    const std::string stats = StatusBarFacts::modelStatsText(bar.state.document);
    ASSERT_EQ(stats, "Meshes: 2, vertices: 28, triangles: 14, materials: 2, textures: 0");
    float statsWidth = 0.0f;
    bar.ui.rawFrame([&] { statsWidth = ImGui::CalcTextSize(stats.c_str()).x; });
    EXPECT_FLOAT_EQ(tooltipOverTheName(bar), statsWidth);

    bar.state.document.model.reset();
    bar.state.document.modelLoaded = false;
    bar.state.document.textures.push_back(std::make_unique<TextureEntry>());
    bar.state.document.textures[0]->name = "photo.png";
    bar.state.document.activeTexture = 0;
    EXPECT_EQ(tooltipOverTheName(bar), 0.0f);
}

}  // namespace
