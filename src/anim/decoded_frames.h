// The hand-over block of the animation decoders: every frame back to back in
// one malloc'ed RGBA8 block, with the delays and loop count read from the
// file. makeAnimationSource turns it into an AnimationSource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/animation_source.h"
#include "anim/frame_recipe.h"

struct DecodedFrames {
    void* pixels = nullptr;         // the block; owned by `owner`
    std::shared_ptr<void> owner;    // releases the block with free()
    size_t frameBytes = 0;          // width x height x 4
    int width = 0;
    int height = 0;
    int playCount = 0;              // 0 plays forever
    std::vector<uint32_t> delaysMs;  // one per frame
    std::string note;
    FrameRecipe recipe;
};

// A source whose frame i views the block at i x frameBytes and holds a
// reference to it. Null when there is no block or count is below 1. The
// caller guarantees count frames in the block and count delays.
std::shared_ptr<AnimationSource> makeAnimationSource(const DecodedFrames& decoded, int count);
