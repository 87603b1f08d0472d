// The application window and its OpenGL 3.3 core context: one window per
// process, opened and closed on the user-interface thread. Everything that
// reaches the windowing library goes through here, input.h, frame.h and
// ui_backend.h.
#pragma once

#include <string>
#include <vector>

#include "platform/image.h"

namespace Window {

struct MonitorRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Opens a resizable window (no multisampling, no vsync) with a 3.3 core
// context made current, and moves the clock's epoch to now. False, with the
// library's complaint in the trace log, when no window could be had.
bool open(int width, int height, const std::string& title);
// The same, never shown: a GL context for work without a user interface.
bool openHidden(int width, int height, const std::string& title);
bool isOpen();
// Destroys the window and ends the library; safe when nothing is open.
void close();

void setMinSize(int width, int height);
void setTitle(const std::string& title);
// Takes the window off the screen while the program finishes work at exit.
void hide();
// Only an RGBA8 image becomes the icon; anything else logs a warning.
bool setIcon(const Image& image);

std::vector<MonitorRect> monitors();  // in the library's order
void setPosition(int x, int y);
void getPosition(int& x, int& y);
void getSize(int& width, int& height);
bool isMaximized();
void maximize();
// Borderless full screen: the window covers the monitor under its centre at
// that monitor's own video mode; toggled off, it gets back the place, size
// and maximised state it had. Nothing without a window or a monitor.
void toggleBorderlessFullscreen();
bool isBorderlessFullscreen();
// The monitor a window rectangle belongs to: the one holding its centre,
// else the one it overlaps most, else the first; -1 for no monitors.
int monitorForWindow(const std::vector<MonitorRect>& monitors, int x, int y, int width, int height);
// The larger of the window's horizontal and vertical content scales; 0 when
// the library cannot tell.
float contentScale();

// True for the one frame after the user asked to close the window; the
// next input poll clears it. The window itself never closes on its own.
bool closeRequested();

// The library's window handle, for the user-interface back end only.
void* nativeHandle();

}  // namespace Window
