// What the animated encoders share: the progress callback, the export scales
// and the RGBA8 working copies of a caller's frames.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/image.h"

// Called after each encoded frame with the number of frames done so far
// (1 for the first); returning false cancels the encoding.
using EncodeProgress = std::function<bool(int framesDone)>;

// 1, 2, 4 or 8.
bool isSupportedEncodeScale(int scale);

// One frame as the encoders read it: an RGBA8 image at the output scale.
// Either a view of the caller's pixels (never written) or a converted copy
// owned here and freed on destruction.
struct RgbaFrame {
    Image image{};
    bool owned = false;

    RgbaFrame() = default;
    RgbaFrame(const RgbaFrame&) = delete;
    RgbaFrame& operator=(const RgbaFrame&) = delete;
    RgbaFrame(RgbaFrame&& other) noexcept;
    RgbaFrame& operator=(RgbaFrame&& other) noexcept;
    ~RgbaFrame();
};

// Makes `out` the frame in RGBA8, upscaled by `scale` (nearest neighbour).
// False when the frame has no pixels, is not width x height before scaling,
// or the copy, conversion or upscale fails.
bool prepareRgbaFrame(const Image& frame, int width, int height, int scale, RgbaFrame& out);

// prepareRgbaFrame for every frame, all of the first frame's size.
bool prepareRgbaFrames(const std::vector<Image>& frames, int scale, std::vector<RgbaFrame>& out);
