// Fixtures of the tests that draw with GL in the test process: a small
// context per test, or the program's own frame driven through xdotool.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/window_run.h"

namespace TestSupport {

// Keeps the GL driver and its dispatch libraries loaded until the process
// ends, so that once a test's window has closed, what the driver keeps is
// still reachable when the leak check runs, and the next test's window finds
// the driver as it left it (reloaded, the dispatch found no configurations).
// Call it before the first window opens.
void keepGlDriverLoaded();

// The fixture of tests that draw with GL on the display the tests were
// given: a small window open for each test (skipped without a display). The
// driver's threads end with the window, so the leak check after the last
// test need not wait for them.
class GlContextTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The fixture of the window tests that draw the program's frame in the test
// process. A test that moves the pointer or presses keys runs again in a
// child on a display of its own (the pointer is shared by everything on a
// display); it begins with
//     if (!onPrivateDisplay()) return;
// Keys and buttons go through xdotool, the pointer moves as xdotool would
// move it, and frames run until the UI has seen the input.
class WindowFrameTest : public testing::Test {
protected:
    // In the child: true. In the parent: runs this test in a child on a
    // display of its own, records the child's result and returns false.
    bool onPrivateDisplay(int screenWidth = 1920, int screenHeight = 1080);
    static bool inPrivateDisplayChild();

    // Runs frames until `seen` holds, for at most `seconds`: built, not
    // drawn (see lookFrame), as what they wait on is decided while the UI
    // is built. Draw a frame to look at its pixels.
    bool frameUntil(const std::function<bool()>& seen, double seconds = 60.0);

    void xdotool(const std::string& actions);
    // The pointer over a point of the window, and one frame more, so that
    // what lies under it knows it is hovered.
    void pointerTo(float x, float y);
    // The pointer over a point, seen by a frame: that frame's hovered item
    // is the one under it.
    void movePointer(float x, float y);
    // The left button down or up at the pointer, seen by a frame.
    void buttonDown();
    void buttonUp();
    void click();
    // Keys ("ctrl+o", "Return") down until a frame sees them all down, then
    // up until a frame sees none: pressed and released within one frame
    // they would be lost.
    void press(const std::string& keys);

    // Draws one frame; set by the fixture that opens the window.
    std::function<void()> drawFrame;
    // Builds one frame's UI and takes in the input without drawing it: what
    // is hovered, pressed and typed is decided there, and a sweep of the
    // pointer or a wait on a job runs hundreds of such frames, each of which
    // the software renderer would draw in tens of milliseconds. Unset,
    // drawFrame serves. The input helpers above end on a drawn frame.
    std::function<void()> lookFrame;

private:
    void look() { (lookFrame ? lookFrame : drawFrame)(); }
};

}  // namespace TestSupport
