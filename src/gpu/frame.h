// One drawn frame: clear, then (after the caller has drawn) the F12
// screenshot, the buffer swap, pacing to the target rate and the input poll.
#pragma once

#include "platform/image.h"
#include "platform/owned_image.h"

namespace Frame {

// Frames per second the end of each frame waits for; 0 = no pacing.
void setTargetFps(int fps);

// Clears colour and depth of the whole window to `clear`.
void begin(Color clear);
// Screenshot on F12, swap, wait out the rest of the frame time (sleeps 95 %
// of it, spins on the clock for the rest), then polls input.
void end();

// The window's pixels that the last F12 captured, once; empty when none
// waits. The caller saves them, so that a failed save reaches the user.
OwnedImage takeScreenshot();

// Seconds the last frame took from its end to the end before it.
double lastFrameSeconds();

}  // namespace Frame
