/*
 * Implements the GL fixtures. GlContextTest opens a 64 x 64 window before each test and closes it
 * afterwards. WindowFrameTest reruns an input-driven test in a child process on a display of its
 * own. In that child it sends keys and the button through xdotool, moves the pointer through
 * warpPointer, and runs frames until ImGui's input state shows each event.
 */
#include "support/window_frame.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <imgui.h>

#include "gpu/window.h"
#include "support/pointer_warp.h"

namespace TestSupport {

namespace {

// Set only in the child's environment; its presence, not its value, marks the child.
constexpr const char* childVariable = "QUORVEL_PRIVATE_DISPLAY_CHILD";

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void keepGlDriverLoaded() {
    // RTLD_NODELETE keeps each library mapped for the life of the process. A library that fails to
    // load is passed over, because the return value is ignored.
    for (const char* library : {"/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libGL.so.1", "libGLX.so.0"})
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

void GlContextTest::SetUp() {
    if (!windowTestsPossible()) GTEST_SKIP() << "no display";
    keepGlDriverLoaded();
    // The window is titled with the running test's name.
    ASSERT_TRUE(Window::open(64, 64, testing::UnitTest::GetInstance()->current_test_info()->name()));
}

void GlContextTest::TearDown() { Window::close(); }

bool WindowFrameTest::inPrivateDisplayChild() { return std::getenv(childVariable) != nullptr; }

bool WindowFrameTest::onPrivateDisplay(int screenWidth, int screenHeight) {
    if (inPrivateDisplayChild()) return true;
    // GTEST_SKIP and the EXPECTs return only from the function they sit in, which is why they are
    // in a lambda. After a skip the parent still returns false here, so the test body returns.
    [&] {
        if (!privateDisplayPossible()) GTEST_SKIP() << "no private display";
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        // The child is this same test executable, filtered down to this one test and given the
        // marker variable.
        const ProgramRun run = runOnOwnDisplay(
            std::filesystem::read_symlink("/proc/self/exe").string(),
            {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()}, {{childVariable, "1"}},
            screenWidth, screenHeight);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // A child that skipped would end well too.
        EXPECT_NE(run.out.find("[       OK ] "), std::string::npos) << run.out << run.err;
    }();
    return false;
}

bool WindowFrameTest::frameUntil(const std::function<bool()>& seen, double seconds) {
    const double until = secondsNow() + seconds;
    // A do-while loop, so at least one frame runs and is checked even when seconds is 0.
    do {
        look();
        if (seen()) return true;
        // An undrawn frame takes a few milliseconds: without a pause the
        // wait would take the processor from the job it waits on.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    } while (secondsNow() < until);
    return false;
}

void WindowFrameTest::xdotool(const std::string& actions) {
    ASSERT_EQ(std::system(("xdotool " + actions).c_str()), 0) << actions;
}

void WindowFrameTest::movePointer(float x, float y) {
    int left = 0, top = 0;
    Window::getPosition(left, top);
    ASSERT_TRUE(warpPointer(left + int(x), top + int(y))) << "no display to move the pointer on";
    // The warp went to whole pixels, so ImGui's position is compared with x and y floored. For
    // example, a target of 10.7 is met at 10.
    const ImVec2 at{std::floor(x), std::floor(y)};
    EXPECT_TRUE(frameUntil([&] {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        return mouse.x == at.x && mouse.y == at.y;
    })) << "the pointer never reached " << x << ", " << y;
}

void WindowFrameTest::pointerTo(float x, float y) {
    movePointer(x, y);
    drawFrame();
}

void WindowFrameTest::buttonDown() {
    xdotool("mousedown 1");
    EXPECT_TRUE(frameUntil([] { return ImGui::GetIO().MouseDown[0]; })) << "the button press was never seen";
    drawFrame();
}

void WindowFrameTest::buttonUp() {
    xdotool("mouseup 1");
    EXPECT_TRUE(frameUntil([] { return !ImGui::GetIO().MouseDown[0]; })) << "the button release was never seen";
    drawFrame();
}

void WindowFrameTest::click() {
    buttonDown();
    buttonUp();
}

void WindowFrameTest::press(const std::string& keys) {
    const auto keysDown = [] {
        int down = 0;
        for (const bool key : ImGui::GetIO().KeysDown) down += key;
        return down;
    };
    // Keys joined by '+' are held together; "ctrl+o" counts 2, and the first wait lasts until
    // exactly that many keys read as down.
    int count = 1;
    for (const char c : keys) count += c == '+';
    xdotool("keydown " + keys);
    EXPECT_TRUE(frameUntil([&] { return keysDown() == count; })) << keys << " never seen down";
    xdotool("keyup " + keys);
    EXPECT_TRUE(frameUntil([&] { return keysDown() == 0; })) << keys << " never seen up";
    drawFrame();
}

}  // namespace TestSupport
