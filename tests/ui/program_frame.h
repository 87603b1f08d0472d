// The program's whole frame drawn in the test process, for tests that look
// inside it while they drive it with the pointer and keys: the application
// with its main UI, in the child on a display of its own (see
// TestSupport::WindowFrameTest), its user data in a temporary folder. A
// fixture that readies the data folder first does so in its own SetUp
// before calling this one's.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/application.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/window_frame.h"
#include "support/window_run.h"
#include "ui/main_ui.h"
#include "ui/ui_panels.h"

class ProgramFrameTest : public TestSupport::WindowFrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame as the program draws it (the update runs the shortcuts, so
    // Ctrl+Z undoes). With `shot` it is kept as a screenshot in lastShot,
    // and as `shot`.png under QUORVEL_KEEP_SHOTS.
    void frame(const std::string& shot = {});
    // The same frame built but not drawn (what the input helpers wait on).
    void undrawnFrame();
    // A fresh screenshot of the frame, decoded.
    TestSupport::DecodedPng picture(const std::string& shot);

    // The id ImGui gives `label` in `window` under the integer ids pushed
    // there; and a menu of the main menu bar.
    static ImGuiID itemId(const ImGuiWindow* window, std::initializer_list<int> pushed, const char* label);
    static ImGuiID menuBarItemId(const ImGuiWindow* bar, const char* label);
    // The named window once it has kept its size for a frame (a popup
    // takes a few frames to reach its size); null when it never shows.
    const ImGuiWindow* settledWindow(const char* name);
    // Moves the pointer along the line, `step` pixels at a time, until the
    // item is hovered.
    bool hoverAlong(ImGuiID id, ImVec2 from, ImVec2 to, float step = 8.0f);
    // Along the middle of the named window (across the main menu bar, down
    // any other) until the item `label` is hovered.
    bool hoverItem(const char* windowName, const char* label, std::initializer_list<int> pushed = {});

    TestSupport::TempFolder temp;
    std::filesystem::path dataFolder() const { return temp / "data"; }
    Application app;
    UiPanels panels;
    std::filesystem::path lastShot;
    // The tool windows of the layer above, drawn in the frame as main does.
    MainUi::DrawTools drawTools;
};
