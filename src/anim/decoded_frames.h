// The hand-over block of the animation decoders: every frame back to back in
// one RGBA8 block, with the delays and loop count read from the file.
// makeAnimationSource turns it into an AnimationSource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/animation_source.h"
#include "anim/frame_recipe.h"
#include "platform/owned_image.h"

struct DecodedFrames {
    void* pixels = nullptr;              // the block; owned by `owner`
    std::shared_ptr<OwnedImage> owner;  // the block as one image, frames stacked top to bottom
    size_t frameBytes = 0;          // width x height x 4
    int width = 0;
    int height = 0;
    int playCount = 0;              // 0 plays forever
    std::vector<uint32_t> delaysMs;  // one per frame
    std::string note;
    FrameRecipe recipe;
};

// Puts a block for `count` frames of width x height (pixels not cleared)
// under a new owner and sets width, height, frameBytes and pixels. False,
// with `decoded` unchanged, when memory runs out. The caller has checked the
// sizes against FrameLimits.
bool allocateFrameBlock(DecodedFrames& decoded, int width, int height, size_t count);

// A source whose frame i views the block at i x frameBytes and holds a
// reference to it. Null when there is no block or count is below 1. The
// caller guarantees count frames in the block and count delays.
std::shared_ptr<AnimationSource> makeAnimationSource(const DecodedFrames& decoded, int count);
