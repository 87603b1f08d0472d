// The Image Tools window in the program's whole frame, on a display of its
// own, driven by the pointer and keys: the Typed size fields start a preview
// only once a number is entered (Enter, or a click elsewhere), not for the
// numbers on the way to it; and in Russian the snapping checkbox and the
// filter combo show their texts translated.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/settings/languages.h"
#include "io/safe_file.h"
#include "support/texture_layouts.h"
#include "tools/image_tools/tilted_board.h"
#include "tools/tool_windows.h"
#include "tools/tool_windows_program.h"

namespace fs = std::filesystem;

namespace {

class ImageToolsProgram : public ToolWindowsProgram {
protected:
    void SetUp() override {
        ToolWindowsProgram::SetUp();
        if (!inPrivateDisplayChild()) return;
        // Every preview the window starts, by its size, in order.
        drawFrame = [this] {
            frame();
            notePreviewStarted();
        };
        lookFrame = [this] {
            undrawnFrame();
            notePreviewStarted();
        };
    }
    void notePreviewStarted() {
        const RipPanel& panel = tools.imageTools;
        if (panel.previewTask.valid() && !(panel.runningKey == lastStarted)) {
            lastStarted = panel.runningKey;
            previewsStarted.emplace_back(panel.runningKey.width, panel.runningKey.height);
        }
    }

    // The tilted board as a grey PNG under a name with a space, open in the
    // Image Tools window's Perspective tab.
    void openBoardInImageTools() {
        const TestImage photo = tiltedBoardPhoto(400, 300, {60, 330, 370, 30, 40, 70, 260, 280});
        const fs::path path = temp / "tilted board.png";
        ASSERT_TRUE(writeFileAtomic(path.string(), TextureLayouts::encode(TextureLayouts::Layout::GreyPng, photo)));
        app.openFile(path.string());
        ASSERT_TRUE(frameUntil([&] {
            const TextureEntry* texture = activeTextureEntry(app.state.document);
            return texture && !texture->needsProcessing && !texture->processing;
        }));
        app.state.windows.imageToolsOpen = true;
        app.state.windows.imageToolsMode = ImageToolsTab::PerspectiveRip;
        ASSERT_NE(settledWindow("Image Tools###ripwindow"), nullptr);
    }

    // The id of an item of the Perspective tab's controls.
    static ImGuiID perspectiveItem(const char* label) {
        const ImGuiWindow* window = ImGui::FindWindowByName("Image Tools###ripwindow");
        const ImGuiID tabBar = ImHashStr("##riptabs", 0, window->ID);
        return ImHashStr(label, 0, ImHashStr("Perspective###perspective", 0, tabBar));
    }

    // Up the window near its left edge to the size combo, then along its
    // row to `label`; false when it is not hovered anywhere there.
    bool hoverControl(const char* label) {
        const ImGuiWindow* window = ImGui::FindWindowByName("Image Tools###ripwindow");
        if (!window) return false;
        const float left = window->Pos.x, bottom = window->Pos.y + window->Size.y;
        if (!hoverAlong(perspectiveItem("##ripsize"), ImVec2(left + 100.0f, bottom - 4.0f),
                        ImVec2(left + 100.0f, window->Pos.y + window->Size.y * 0.5f), 8.0f))
            return false;
        const float y = ImGui::GetIO().MousePos.y;
        return hoverAlong(perspectiveItem(label), ImVec2(left + 100.0f, y), ImVec2(left + window->Size.x - 4.0f, y),
                          8.0f);
    }

    bool previewShown(int width, int height) {
        const RipPanel& panel = tools.imageTools;
        return panel.shownValid && panel.shownKey.width == width && panel.shownKey.height == height &&
               !panel.previewTask.valid();
    }

    RipPanel::PreviewKey lastStarted;
    std::vector<std::pair<int, int>> previewsStarted;
};

using Sizes = std::vector<std::pair<int, int>>;

TEST_F(ImageToolsProgram, TypedSizeStartsOnePreviewOnceEntered) {
    if (!onPrivateDisplay()) return;
    openBoardInImageTools();
    tools.imageTools.sizeMode = RipSizeMode::Typed;
    ASSERT_TRUE(frameUntil([&] { return previewShown(256, 256); }));
    previewsStarted.clear();

    // Width 1200, digit by digit, each in a frame of its own; Enter enters it.
    ASSERT_TRUE(hoverControl("##ripw"));
    click();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    press("ctrl+a");
    for (const char* digit : {"1", "2", "0", "0"}) press(digit);
    for (int i = 0; i < 5; ++i) drawFrame();
    EXPECT_EQ(previewsStarted, Sizes{}) << "typing started previews";
    EXPECT_EQ(tools.imageTools.typedWidth, 256);
    press("Return");
    ASSERT_TRUE(frameUntil([&] { return previewShown(1200, 256); }));
    EXPECT_EQ(previewsStarted, (Sizes{{1200, 256}}));

    // Height 900, then a click on the source image leaves the field.
    ASSERT_TRUE(hoverControl("##riph"));
    click();
    press("ctrl+a");
    for (const char* digit : {"9", "0", "0"}) press(digit);
    for (int i = 0; i < 5; ++i) drawFrame();
    EXPECT_EQ(previewsStarted, (Sizes{{1200, 256}})) << "typing started previews";
    const ImGuiWindow* window = ImGui::FindWindowByName("Image Tools###ripwindow");
    pointerTo(window->Pos.x + window->Size.x * 0.25f, window->Pos.y + window->Size.y * 0.4f);
    click();
    ASSERT_TRUE(frameUntil([&] { return previewShown(1200, 900); }));
    EXPECT_EQ(previewsStarted, (Sizes{{1200, 256}, {1200, 900}}));
    EXPECT_EQ(tools.imageTools.typedHeight, 900);
    picture("typed");
}

TEST_F(ImageToolsProgram, RussianShowsTheCheckboxAndFilterTranslated) {
    if (!onPrivateDisplay()) return;
    const nlohmann::json russian =
        nlohmann::json::parse(TestSupport::readBytes(fs::path(QUORVEL_SOURCE_DIR) / "assets/lang/ru.json"));
    // As the Language menu's choice takes effect between two frames.
    Languages::applyLanguage("ru", &app.state.status);
    openBoardInImageTools();
    ASSERT_TRUE(frameUntil([&] { return previewShown(400, 300); }));

    // The checkbox is as wide as its box and the Russian label: a click gives
    // it the keyboard focus, whose rectangle is the item's.
    ASSERT_TRUE(hoverControl("Corners on whole pixels###ripsnap"));
    click();
    const ImGuiWindow* window = ImGui::FindWindowByName("Image Tools###ripwindow");
    ASSERT_EQ(GImGui->NavId, perspectiveItem("Corners on whole pixels###ripsnap"));
    const std::string snap = russian.at("Corners on whole pixels").get<std::string>();
    const float snapWidth = std::floor(0.86f * ImGui::GetFontSize()) + ImGui::GetStyle().ItemInnerSpacing.x +
                            ImGui::CalcTextSize(snap.c_str()).x;
    EXPECT_NEAR(window->NavRectRel[0].GetWidth(), snapWidth, 0.5f) << snap;

    // The open filter list is as wide as its widest Russian item.
    ASSERT_TRUE(hoverControl("##ripfilter"));
    click();
    for (int i = 0; i < 3; ++i) drawFrame();
    const ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
    ASSERT_TRUE(list && list->Active) << "the filter list did not open";
    float widest = 0.0f;
    for (const char* english : {"Bilinear", "Bicubic", "Nearest"})
        widest = std::max(widest, ImGui::CalcTextSize(russian.at(english).get<std::string>().c_str()).x);
    EXPECT_NEAR(list->ContentSize.x, widest, 1.0f);
    picture("russian");
}

}  // namespace
