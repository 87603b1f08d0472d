// The pointer moved on the display the test runs on, as xdotool moves it,
// from a client of the test's own: a sweep moves it hundreds of times, and a
// process per step cost more than the step.
#pragma once

namespace TestSupport {

// Moves the pointer to screen coordinates; false without a display.
bool warpPointer(int x, int y);

}  // namespace TestSupport
