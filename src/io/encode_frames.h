// What the animated encoders share: the progress callback, the export scales
// and the RGBA8 working copies of a caller's frames.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/image.h"
#include "platform/owned_image.h"

// Called after each encoded frame with the number of frames done so far
// (1 for the first); returning false cancels the encoding.
using EncodeProgress = std::function<bool(int framesDone)>;

// 1, 2, 4 or 8.
bool isSupportedEncodeScale(int scale);

// One frame as the encoders read it: an RGBA8 image at the output scale.
// `image` is either a view of the caller's pixels (never written) or of the
// converted copy that `copy` owns. A moved-to frame takes the copy along, so
// the moved-from one is only destroyed or assigned.
struct RgbaFrame {
    Image image{};
    OwnedImage copy;  // empty while `image` views the caller's pixels
};

// Makes `out` the frame in RGBA8, upscaled by `scale` (nearest neighbour).
// False when the frame has no pixels, is not width x height before scaling,
// or the copy, conversion or upscale fails.
bool prepareRgbaFrame(const Image& frame, int width, int height, int scale, RgbaFrame& out);

// prepareRgbaFrame for every frame, all of the first frame's size.
bool prepareRgbaFrames(const std::vector<Image>& frames, int scale, std::vector<RgbaFrame>& out);
