// What the GIF reader, the sprite-sheet slicer and the frame-file loader hand
// back.
#pragma once

#include <memory>
#include <string>

#include "anim/animation_source.h"

struct AnimationLoadResult {
    std::shared_ptr<AnimationSource> source;  // null on failure or cancel
    std::string error;                        // translated; empty on success and on cancel
    bool canceled = false;                    // the cancel flag was seen
};
