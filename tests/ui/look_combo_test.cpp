// The look combo's popup in a UI context with no window: on a screen too
// short for every look, the preset actions below the list stay in view and
// only the list scrolls; when all fits, nothing scrolls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <imgui_internal.h>

#include "app/state/app_state.h"
#include "app/settings/looks_section.h"
#include "app/edit_fixtures.h"
#include "headless_ui.h"
#include "ui/settings_window.h"

namespace {

struct LookComboScene {
    HeadlessUi ui;
    AppState state;
    PaletteLibrary library;
    PresetStore presets;
    UndoHistory history;
    LooksPanel looks;

    LookComboScene(float screenHeight, int presetCount) {
        ImGui::GetIO().DisplaySize = ImVec2(900, screenHeight);
        for (int i = 0; i < presetCount; ++i)
            presets.addPreset("Preset " + std::to_string(i + 1), ProcessingSettings{}, nullptr, -1);
    }
    void frame(ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(420, io.DisplaySize.y));
        ImGui::Begin("Settings###Settings", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar);
        SettingsPanelUi::drawLooksSection(looks, state, library, presets, history);
        ImGui::End();
        ImGui::Render();
    }
    // A click on the combo, then frames until the popup has its size.
    const ImGuiWindow* openPopup() {
        const ImVec2 combo(130, 20), away(890, 5);
        frame(combo, false);
        frame(combo, true);
        frame(combo, false);
        for (int i = 0; i < 6; ++i) frame(away, false);
        return ImGui::FindWindowByName("##Combo_00");
    }
    static const ImGuiWindow* childOf(const ImGuiWindow* parent) {
        for (const ImGuiWindow* window : GImGui->Windows)
            if (window->ParentWindow == parent && window->Active) return window;
        return nullptr;
    }
};

// On a short screen "Save preset..." lay below the popup's edge until the
// popup was scrolled.
TEST(LookCombo, ThePresetActionsStayInViewBelowTheList) {
    struct Case {
        const char* name;
        float screenHeight;
        int presets;
        bool listScrolls;
    };
    for (const Case& c : {Case{"short screen, many presets", 600.0f, 12, true},
                          Case{"short screen, no presets", 600.0f, 0, true},
                          Case{"tall screen", 1400.0f, 2, false}}) {
        SCOPED_TRACE(c.name);
        LookComboScene scene(c.screenHeight, c.presets);
        const ImGuiWindow* popup = scene.openPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->Active);
        EXPECT_LE(popup->Size.y, c.screenHeight * 0.75f + 1.0f);
        EXPECT_EQ(popup->ScrollMax.y, 0.0f) << "the popup scrolls, hiding what ends it";
        const ImGuiWindow* list = LookComboScene::childOf(popup);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->ScrollMax.y > 0.0f, c.listScrolls);
        // Every look name fits across.
        EXPECT_EQ(list->ScrollMax.x, 0.0f);
    }
}

// Presets of 10 KB names made the popup as wide as the window, and each
// frame measured every name whole. The names show cut to a bounded width; a
// click still applies the preset it shows, under its whole name.
TEST(LookCombo, LongNamesKeepThePopupNarrowAndApplyTheirPreset) {
    LookComboScene scene(1400.0f, 0);
    EditFixtures::fillDocument(scene.state, 1);
    const std::string longName = "Dusk " + std::string(10000, 'x');
    const std::vector<std::string> names = {"Short one", longName, "Ночь " + std::string(10000, 'y')};
    for (size_t i = 0; i < names.size(); ++i) {
        ProcessingSettings settings;
        settings.pixelSize = 3 + int(i);
        scene.presets.addPreset(names[i], settings, nullptr, -1);
    }
    const ImGuiWindow* popup = scene.openPopup();
    ASSERT_NE(popup, nullptr);
    const float longest = 24.0f * ImGui::GetFontSize();
    EXPECT_LT(popup->Size.x, longest + 4.0f * ImGui::GetFontSize());
    const ImGuiWindow* list = LookComboScene::childOf(popup);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ScrollMax.x, 0.0f);
    EXPECT_EQ(list->ScrollMax.y, 0.0f);

    // The middle preset's row, one above the last.
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const ImVec2 middle(list->Pos.x + 40.0f, list->DC.CursorMaxPos.y - 1.5f * row);
    scene.frame(middle, false);
    scene.frame(middle, true);
    scene.frame(middle, false);
    EXPECT_EQ(scene.state.document.textures[0]->edit.settings.pixelSize, 4);
    EXPECT_EQ(LooksSection::currentLookName(scene.looks, scene.state.document, scene.library, scene.presets),
              longName);
    EXPECT_EQ(scene.presets.presets[1].name, longName);
}

}  // namespace
