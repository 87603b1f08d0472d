// The decoded frames of an animation: equally sized RGBA8 views into one
// shared pixel block, each with its delay. Held through a shared pointer by
// everyone who uses it and never written after it is built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "anim/frame_recipe.h"
#include "platform/image.h"

struct AnimationFrame {
    // A view (one mip level, RGBA8) into `buffer`; it does not own the pixels.
    Image image;
    // Every frame of a source holds one reference to the whole block.
    std::shared_ptr<void> buffer;
    int delayMs = 0;
};

struct AnimationSource {
    std::vector<AnimationFrame> frames;  // in playing order
    int width = 0;
    int height = 0;
    int playCount = 0;  // 0 plays forever
    FrameRecipe recipe;
    std::string note;   // a remark for the user from the decoder; often empty
};
