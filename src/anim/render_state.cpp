/*
 * Keeps the scratch pointer and its capacity in step: reserveScratch drops the old buffer first,
 * so a failed or zero request leaves none.
 */
#include "anim/render_state.h"

#include <cstdlib>

namespace AnimationRender {

RenderState::~RenderState() { std::free(scratch); }

bool RenderState::reserveScratch(int64_t pixels) {
    std::free(scratch);
    scratch = nullptr;
    scratchCapacity = 0;
    if (pixels < 1) return false;
    scratch = static_cast<Color*>(std::malloc(size_t(pixels) * sizeof(Color)));
    if (!scratch) return false;
    scratchCapacity = pixels;
    return true;
}

}  // namespace AnimationRender
