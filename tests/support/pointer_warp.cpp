#include "support/pointer_warp.h"

#include <X11/Xlib.h>

namespace TestSupport {

bool warpPointer(int x, int y) {
    // One connection for the process: the tests' display outlives it.
    static Display* const display = XOpenDisplay(nullptr);
    if (!display) return false;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
    return true;
}

}  // namespace TestSupport
