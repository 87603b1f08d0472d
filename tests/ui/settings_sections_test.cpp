// The Settings window's sections drawn in a UI context with no window: the
// texts a frame shows for a texture and a search, read from the UI log.
#include "ui/settings_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "app/edit_fixtures.h"
#include "headless_ui.h"

namespace {

using namespace EditFixtures;

// Everything the Settings window rendered as text in one tall frame (the
// kit's checkboxes draw their labels themselves, so those are not in it).
std::string shownTexts(AppState& state, SettingsPanel& panel) {
    HeadlessUi ui;
    // The display and the window are 4000 pixels tall so the whole panel lays out within one frame
    // and every row it draws reaches the log.
    ImGui::GetIO().DisplaySize = ImVec2(700, 4000);
    // A fresh library, preset store and undo history for each call. Whatever drawContents does to
    // them is dropped on return, and only state and panel carry over.
    PaletteLibrary library;
    PresetStore presets;
    UndoHistory history;
    std::string shown;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 4000));
    ImGui::Begin("Settings###Settings", nullptr, ImGuiWindowFlags_NoSavedSettings);
    // Logging starts after Begin and ends before End, so the captured text is what drawContents
    // draws.
    ImGui::LogToBuffer();
    SettingsPanelUi::drawContents(panel, state, library, presets, history);
    // The buffer is copied before LogFinish, which empties it.
    shown = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    ImGui::Render();
    return shown;
}

TEST(SettingsSections, WhatAFrameShows) {
    // Each case types search into the search box and lets setup change the document's only
    // texture. It then expects every text of shown somewhere in the log and no text of hidden.
    struct Case {
        const char* name;
        const char* search;
        std::function<void(TextureEntry&)> setup;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    const std::vector<Case> cases = {
        {"blank search does not filter", "   ", [](TextureEntry&) {},
         {"Pixel size", "Dither", "Random", "Reset"}, {"No settings match"}},
        {"a word keeps its rows only", "blur", [](TextureEntry&) {},
         {"Blur"}, {"Dither", "Exposure", "Pixel size"}},
        {"words match label, help or section title, any case", "OUTLINE edges", [](TextureEntry&) {},
         {"Mode"}, {"Dither", "Blur"}},
        {"a section title holding every word shows it whole", "outline",
         [](TextureEntry& t) { t.edit.settings.outlineMode = OutlineMode::Edges; }, {"Mode", "Threshold", "Width"},
         {"Exposure"}},
        {"nothing matches; the Looks row stays", "zzqx", [](TextureEntry&) {},
         {"No settings match. Esc clears the search.", "Random"}, {"Pixel size"}},
        {"a normal map shows Size, the notice and Advanced", "",
         [](TextureEntry& t) { t.mapType = MapSlot::Normal; },
         {"Normal map. Only Size and transparency apply.", "Transparency cutoff"},
         {"Dither", "Exposure", "Grime"}},
        {"a data map is named so", "", [](TextureEntry& t) { t.mapType = MapSlot::Prefilter; },
         {"Data map. Only Size and transparency apply."}, {}},
        {"a normal map processed as colour shows every section", "",
         [](TextureEntry& t) {
             // processAsColor on a normal map brings back every section, so the normal-map notice
             // must go.
             t.mapType = MapSlot::Normal;
             t.processAsColor = true;
         },
         {"Dither", "Exposure", "Grime"}, {"Only Size and transparency apply."}},
        {"an inner outline on an opaque result", "",
         [](TextureEntry& t) { t.edit.settings.outlineMode = OutlineMode::Inner; },
         {"Needs transparency. This image has none."}, {"No edges found."}},
        {"no outline notice while the result is stale", "",
         [](TextureEntry& t) {
             t.edit.settings.outlineMode = OutlineMode::Inner;
             // With needsProcessing set the result is stale, so the inner-outline notice is held
             // back while Width still shows.
             t.needsProcessing = true;
         },
         {"Width"}, {"Needs transparency."}},
        {"edges that found nothing", "",
         [](TextureEntry& t) {
             t.edit.settings.outlineMode = OutlineMode::Edges;
             t.processed.outlineFoundNothing = true;
         },
         {"No edges found."}, {"Needs transparency."}},
        {"a mask file not chosen yet", "",
         [](TextureEntry& t) {
             t.edit.settings.maskEnabled = true;
             t.edit.settings.maskSource = MaskSource::ImageFile;
         },
         {"No file chosen", "Choose file...", "Clear"}, {}},
        {"a chosen mask file shows its name only", "",
         [](TextureEntry& t) {
             t.edit.settings.maskEnabled = true;
             t.edit.settings.maskSource = MaskSource::ImageFile;
             // Only the file name of the path may appear; the directory part is expected hidden.
             t.maskPath = "/far/away/mask.png";
         },
         {"mask.png"}, {"/far/away", "No file chosen"}},
        {"alpha masks have no file buttons", "",
         [](TextureEntry& t) { t.edit.settings.maskEnabled = true; }, {"Mask cutoff"}, {"Choose file..."}},
        {"bypass says where to turn it off", "", [](TextureEntry& t) { t.edit.settings.enabled = false; },
         {"Bypass is on. These settings have no effect until it is off in Advanced."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state and panel for each case, so no search, section or texture change leaks
        // into the next.
        AppState state;
        fillDocument(state, 1);
        // Every section flag is set true, so a row missing from the log is left out by the search
        // or the texture's kind.
        state.uiPreferences.sections.fill(true);
        // At most size - 1 bytes are copied, so the array's last byte is never written.
        std::strncpy(state.windows.settingsSearch.data(), c.search, state.windows.settingsSearch.size() - 1);
        c.setup(*state.document.textures[0]);
        SettingsPanel panel;
        const std::string shown = shownTexts(state, panel);
        // A missing text prints the whole log, to show what the frame did draw.
        for (const char* text : c.shown) EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
        for (const char* text : c.hidden) EXPECT_EQ(shown.find(text), std::string::npos) << text;
    }
}

TEST(SettingsSections, NoTextureShowsNothingButTheModelNotice) {
    // With no texture, the Looks row's Random is absent. Once a model is marked loaded, the model
    // notice appears instead.
    AppState state;
    SettingsPanel panel;
    EXPECT_EQ(shownTexts(state, panel).find("Random"), std::string::npos);
    state.document.modelLoaded = true;
    EXPECT_NE(shownTexts(state, panel).find("This model has no textures to process."), std::string::npos);
}

}  // namespace
