/*
 * Runs the whole program frame by frame for window tests. SetUp acts only in the child on the
 * private display: it points the program's data folder at the temporary folder, starts the
 * application with the main UI, and installs frame and undrawnFrame as drawFrame and lookFrame.
 * The id helpers rebuild ImGui's hashed ids. hoverAlong can then step the pointer until ImGui's
 * HoveredId matches, once settledWindow has seen the window's size hold still.
 */
#include "program_frame.h"

#include <cmath>
#include <cstdlib>

#include "gpu/frame.h"
#include "gpu/input.h"
#include "app/screenshot_files.h"
#include "gpu/screenshot.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "ui/main_ui.h"

void ProgramFrameTest::SetUp() {
    // In any other process the fixture opens nothing, and TearDown makes the same check.
    if (!inPrivateDisplayChild()) return;
    TestSupport::keepGlDriverLoaded();
    // Overwrites any value already set, and comes before app.init() so the program's user data
    // goes to the temporary folder.
    setenv("QUORVEL_MOSAICOR_DATA_DIR", dataFolder().c_str(), 1);
    app.ui.setup = [this](Application&) { DockHostUi::registerSettingsHandler(panels.dock); };
    app.ui.draw = [this](Application& a) { MainUi::drawMainUi(panels, a); };
    ASSERT_TRUE(app.init());
    Frame::setTargetFps(0);
    drawFrame = [this] { frame(); };
    lookFrame = [this] { undrawnFrame(); };
}

void ProgramFrameTest::TearDown() {
    if (inPrivateDisplayChild() && Window::isOpen()) app.shutdown();
}

void ProgramFrameTest::frame(const std::string& shot) {
    app.update();
    Frame::begin(Color{0x13, 0x13, 0x14, 255});
    UiBackend::newFrame();
    MainUi::drawMainUi(panels, app, drawTools);
    UiBackend::render();
    if (!shot.empty()) {
        // Read after UiBackend::render and before Frame::end, so the picture is of this frame.
        lastShot = ScreenshotFiles::save(temp.path(), Screenshot::read(app.windowWidth, app.windowHeight).image).path;
        TestSupport::keepShot(lastShot, testing::UnitTest::GetInstance()->current_test_info()->name() + ("-" + shot));
    }
    Frame::end();
}

// ImGui::Render closes the frame without Frame::begin or UiBackend::render, so nothing reaches the
// window; Input::poll then takes in pending events.
void ProgramFrameTest::undrawnFrame() {
    app.update();
    UiBackend::newFrame();
    MainUi::drawMainUi(panels, app, drawTools);
    ImGui::Render();
    Input::poll();
}

TestSupport::DecodedPng ProgramFrameTest::picture(const std::string& shot) {
    frame(shot);
    return TestSupport::readPngFile(lastShot);
}

ImGuiID ProgramFrameTest::itemId(const ImGuiWindow* window, std::initializer_list<int> pushed, const char* label) {
    ImGuiID seed = window->ID;
    // Rebuilds ImGui's id stack: each pushed integer is hashed into the window's id in order, then
    // the label is hashed with that seed, so pushed {2} gives ImHashStr(label, 0, ImHashData(&2,
    // sizeof(int), window->ID)).
    for (const int n : pushed) seed = ImHashData(&n, sizeof(n), seed);
    return ImHashStr(label, 0, seed);
}

ImGuiID ProgramFrameTest::menuBarItemId(const ImGuiWindow* bar, const char* label) {
    return ImHashStr(label, 0, ImHashStr("##menubar", 0, bar->ID));
}

const ImGuiWindow* ProgramFrameTest::settledWindow(const char* name) {
    // Starting at -1 x -1, the first frame that finds the window cannot count; it must be active
    // with the same size on two checks in a row, and found stays null if that never happens.
    ImVec2 size(-1.0f, -1.0f);
    const ImGuiWindow* found = nullptr;
    frameUntil(
        [&] {
            const ImGuiWindow* window = ImGui::FindWindowByName(name);
            const bool same = window && window->Active && window->Size.x == size.x && window->Size.y == size.y;
            if (window) size = window->Size;
            if (same) found = window;
            return same;
        },
        10.0);
    return found;
}

bool ProgramFrameTest::hoverAlong(ImGuiID id, ImVec2 from, ImVec2 to, float step) {
    // The longer axis sets the steps: a 300-pixel sweep at step 8 tries t = 0, 8, ..., 296; a
    // zero-length line tries only its start.
    const float length = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (float t = 0.0f; t <= length; t += step) {
        const float f = length > 0.0f ? t / length : 0.0f;
        // The frame that sees the pointer already knows what it hovers (the
        // frame before it still tells of the last place); the frame more
        // that pointerTo draws is needed only where it stops.
        movePointer(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
        if (GImGui->HoveredId == id) {
            drawFrame();
            return true;
        }
    }
    return false;
}

bool ProgramFrameTest::hoverItem(const char* windowName, const char* label, std::initializer_list<int> pushed) {
    const ImGuiWindow* window = settledWindow(windowName);
    if (!window) return false;
    if (std::string(windowName) == "##MainMenuBar") {
        const float y = window->Pos.y + window->Size.y * 0.5f;
        return hoverAlong(menuBarItemId(window, label), ImVec2(window->Pos.x + 2.0f, y),
                          ImVec2(window->Pos.x + window->Size.x - 2.0f, y));
    }
    const float x = window->Pos.x + window->Size.x * 0.5f;
    return hoverAlong(itemId(window, pushed, label), ImVec2(x, window->Pos.y + 2.0f),
                      ImVec2(x, window->Pos.y + window->Size.y - 2.0f));
}
