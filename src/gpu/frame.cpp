/*
 * Starts and finishes each drawn frame. begin sets the viewport and clears the window. end
 * captures an F12 screenshot, swaps buffers, waits out the target frame time counted from the
 * previous frame's end, records how long the frame took, and polls input.
 */
#include "gpu/frame.h"

#include <chrono>
#include <thread>
#include <utility>

#define GLFW_INCLUDE_NONE
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>
#include <GLFW/glfw3.h>

#include "gpu/input.h"
#include "gpu/screenshot.h"
#include "gpu/window.h"
#include "platform/clock.h"

namespace {

double targetSeconds = 0.0;
// End time of the previous frame; both pacing and lastFrame are measured from it.
double previousEnd = 0.0;
double lastFrame = 0.0;
OwnedImage screenshot;  // captured by F12, not yet taken

// Sleeping is coarse: sleep most of the wait, spin on the clock for the rest.
void waitUntil(double deadline) {
    double remaining = deadline - Clock::now();
    if (remaining <= 0.0) return;
    // Example: at 60 fps with 10 ms left, it sleeps 9.5 ms and spins for the last 0.5 ms.
    std::this_thread::sleep_for(std::chrono::duration<double>(remaining * 0.95));
    while (Clock::now() < deadline) {
    }
}

}  // namespace

namespace Frame {

void setTargetFps(int fps) { targetSeconds = fps > 0 ? 1.0 / fps : 0.0; }

void begin(Color clear) {
    int width = 0, height = 0;
    Window::getSize(width, height);
    glViewport(0, 0, width, height);
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void end() {
    GLFWwindow* window = static_cast<GLFWwindow*>(Window::nativeHandle());
    if (!window) return;
    if (Input::keyPressed(GLFW_KEY_F12)) {
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        screenshot = Screenshot::read(width, height);
    }
    glFlush();
    glfwSwapBuffers(window);
    if (targetSeconds > 0.0) waitUntil(previousEnd + targetSeconds);
    double now = Clock::now();
    lastFrame = now - previousEnd;
    previousEnd = now;
    Input::poll();
}

double lastFrameSeconds() { return lastFrame; }

// Moving the screenshot out leaves it empty, so each capture is handed out once.
OwnedImage takeScreenshot() { return std::move(screenshot); }

}  // namespace Frame
