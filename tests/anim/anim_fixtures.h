// Animation sources built in memory for the render tests.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "anim/decoded_frames.h"
#include "platform/image.h"

namespace AnimFixtures {

// `count` frames of width x height; pixel (x, y) of frame f is fill(f, x, y).
inline std::shared_ptr<AnimationSource> makeSource(int count, int width, int height,
                                                   const std::function<Color(int, int, int)>& fill,
                                                   int delayMs = 100) {
    DecodedFrames d;
    allocateFrameBlock(d, width, height, size_t(count));
    auto* px = static_cast<Color*>(d.pixels);
    for (int f = 0; f < count; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) px[(size_t(f) * height + y) * width + x] = fill(f, x, y);
    d.delaysMs.assign(size_t(count), uint32_t(delayMs));
    return makeAnimationSource(d, count);
}

}  // namespace AnimFixtures
