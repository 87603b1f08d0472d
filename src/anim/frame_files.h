// Several image files chosen together, read in the given order as the
// frames of one animation.
#pragma once

#include <atomic>

#include "anim/animation_load_result.h"
#include "anim/frame_recipe.h"

// Reads recipe.paths (at least two, all of the first file's size) into one
// block; every frame lasts recipe.delayMs. `cancel` is read before each file
// and `progress` becomes (i + 1) / count after each; either may be null.
AnimationLoadResult loadFrameFiles(const FrameRecipe& recipe, const std::atomic<bool>* cancel,
                                   std::atomic<float>* progress);
