/*
 * Keeps the one GLFW window in a file-scope pointer that every function checks first, so calls
 * made while nothing is open do nothing or return zero, false or a default. openWindow starts the
 * library, asks for a 3.3 core forward-compatible context with 24 depth bits and no multisampling,
 * and creates the window. On success it makes the context current, attaches input and resets the
 * clock epoch. close destroys the window, forgets the saved windowed placement and ends the
 * library, so a later open starts fresh. Borderless full screen stores the windowed rectangle and
 * maximised state in `windowed` before moving to a monitor, and restores them when toggled back.
 */
#include "gpu/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

#include "gpu/input.h"
#include "platform/clock.h"
#include "platform/trace_log.h"

namespace {

// Null means closed; open returns early while it is set.
GLFWwindow* window = nullptr;

// The windowed rectangle to come back to from full screen.
struct WindowedPlace {
    // True only between a toggle into full screen and the toggle back out.
    bool fullscreen = false;
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
} windowed;

// A null description is logged as an empty string rather than handed to the format.
void reportError(int code, const char* text) {
    TraceLog::warning("GLFW: Error: %d Description: %s", code, text ? text : "");
}

}  // namespace

namespace Window {

namespace {

// A second open reports success without changing the existing window or its visibility. When
// creation fails the library is terminated again, so a failed open leaves nothing initialised.
bool openWindow(int width, int height, const std::string& title, bool visible) {
    if (window) return true;
    glfwSetErrorCallback(reportError);
    if (!glfwInit()) return false;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
    window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(window);
    // Interval 0: buffer swaps do not wait for the vertical blank.
    glfwSwapInterval(0);
    Input::attach(window);
    Clock::resetEpoch();
    TraceLog::info("DISPLAY: Window opened (%d x %d)", width, height);
    return true;
}

}  // namespace

bool open(int width, int height, const std::string& title) { return openWindow(width, height, title, true); }

bool openHidden(int width, int height, const std::string& title) {
    return openWindow(width, height, title, false);
}

bool isOpen() { return window != nullptr; }

void close() {
    if (!window) return;
    glfwDestroyWindow(window);
    window = nullptr;
    // Resetting the saved placement also clears the full-screen flag, so a window opened later
    // starts windowed.
    windowed = WindowedPlace{};
    glfwTerminate();
    TraceLog::info("WINDOW: Window closed successfully");
}

void setMinSize(int width, int height) {
    if (window) glfwSetWindowSizeLimits(window, width, height, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

void setTitle(const std::string& title) {
    if (window) glfwSetWindowTitle(window, title.c_str());
}

bool setIcon(const Image& image) {
    if (!window) return false;
    if (image.format != PixelFormat::Rgba8 || !image.data) {
        TraceLog::warning("GLFW: Window icon image must be in R8G8B8A8 pixel format");
        return false;
    }
    GLFWimage icon{image.width, image.height, static_cast<unsigned char*>(image.data)};
    glfwSetWindowIcon(window, 1, &icon);
    return true;
}

// A monitor whose video mode cannot be read stays in the list with zero size, so indexes still
// match glfwGetMonitors.
std::vector<MonitorRect> monitors() {
    std::vector<MonitorRect> result;
    int count = 0;
    GLFWmonitor** list = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        MonitorRect rect;
        glfwGetMonitorPos(list[i], &rect.x, &rect.y);
        if (const GLFWvidmode* mode = glfwGetVideoMode(list[i])) {
            rect.width = mode->width;
            rect.height = mode->height;
        }
        result.push_back(rect);
    }
    return result;
}

void setPosition(int x, int y) {
    if (window) glfwSetWindowPos(window, x, y);
}

void getPosition(int& x, int& y) {
    // Outputs are zeroed first, so a caller gets 0,0 when no window is open.
    x = y = 0;
    if (window) glfwGetWindowPos(window, &x, &y);
}

void getSize(int& width, int& height) {
    width = height = 0;
    if (window) glfwGetWindowSize(window, &width, &height);
}

void hide() {
    if (window) glfwHideWindow(window);
}

bool isMaximized() { return window && glfwGetWindowAttrib(window, GLFW_MAXIMIZED) == GLFW_TRUE; }

void maximize() {
    if (window) glfwMaximizeWindow(window);
}

// The centre uses integer halves, and containment is half-open, so a centre on a right or bottom
// edge belongs to the neighbour. Example: monitors (0,0,1920,1080) and (1920,0,1920,1080), window
// x=1800 y=100 w=400 h=300: centre (2000,250) lies in the second, giving 1.
int monitorForWindow(const std::vector<MonitorRect>& monitors, int x, int y, int width, int height) {
    if (monitors.empty()) return -1;
    const long long cx = x + width / 2, cy = y + height / 2;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorRect& m = monitors[i];
        if (cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) return int(i);
    }
    // Fallback: the largest overlap wins, ties keep the earlier index, and with no overlap at all
    // index 0 stays.
    int best = 0;
    long long bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorRect& m = monitors[i];
        const long long w = std::min<long long>(x + width, m.x + m.width) - std::max(x, m.x);
        const long long h = std::min<long long>(y + height, m.y + m.height) - std::max(y, m.y);
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = int(i);
        }
    }
    return best;
}

void toggleBorderlessFullscreen() {
    if (!window) return;
    // A null monitor returns to windowed mode at the saved rectangle; maximising is reapplied
    // afterwards because the rectangle alone does not bring that state back.
    if (windowed.fullscreen) {
        windowed.fullscreen = false;
        glfwSetWindowMonitor(window, nullptr, windowed.x, windowed.y, windowed.width, windowed.height,
                             GLFW_DONT_CARE);
        if (windowed.maximized) glfwMaximizeWindow(window);
        return;
    }
    int count = 0;
    GLFWmonitor** list = glfwGetMonitors(&count);
    // The placement is read while still windowed and only replaces `windowed` once a monitor and
    // its mode are found; the early returns leave both the window and the old saved state as they
    // were.
    WindowedPlace place;
    glfwGetWindowPos(window, &place.x, &place.y);
    glfwGetWindowSize(window, &place.width, &place.height);
    place.maximized = isMaximized();
    const int index = monitorForWindow(monitors(), place.x, place.y, place.width, place.height);
    // monitors() queries the list again, so the index is checked against this call's count before
    // use.
    if (index < 0 || index >= count) return;
    const GLFWvidmode* mode = glfwGetVideoMode(list[index]);
    if (!mode) return;
    // At the monitor's current mode nothing is switched; and it stays up
    // when another window takes the focus.
    glfwSetWindowAttrib(window, GLFW_AUTO_ICONIFY, GLFW_FALSE);
    place.fullscreen = true;
    windowed = place;
    // Size and refresh rate come from the monitor's current mode, so no mode switch happens; 0,0
    // is the monitor's own origin.
    glfwSetWindowMonitor(window, list[index], 0, 0, mode->width, mode->height, mode->refreshRate);
}

bool isBorderlessFullscreen() { return window && windowed.fullscreen; }

// 1 when no window is open.
float contentScale() {
    float x = 1.0f, y = 1.0f;
    if (window) glfwGetWindowContentScale(window, &x, &y);
    // E.g. scales 1.25 and 1.5 give 1.5.
    return x > y ? x : y;
}

bool closeRequested() { return Input::closeRequested(); }

void* nativeHandle() { return window; }

}  // namespace Window
