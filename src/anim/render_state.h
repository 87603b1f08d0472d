// What one animation render keeps from frame to frame: the palette matcher
// of the effects, a scratch frame for the effects that need a second buffer,
// and the ring of recent frames behind the ghost trails. Created empty for
// each render and used by one thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/palette_matcher.h"
#include "platform/image.h"
#include "platform/owned_image.h"

namespace AnimationRender {

constexpr int ghostRingSlots = 9;

struct RenderState {
    std::unique_ptr<PaletteMatcher> matcher;
    std::vector<Color> matcherColors;  // what the matcher was built from

    Color* scratch = nullptr;  // scratchCapacity pixels
    int64_t scratchCapacity = 0;

    std::array<OwnedImage, ghostRingSlots> ring;  // each RGBA8, or empty
    int ringHead = 0;      // the slot the next frame goes to
    int ringCount = 0;     // frames held
    int ringCapacity = 0;  // slots in use: 0 when cleared, else 2..9

    RenderState() = default;
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;
    ~RenderState();

    // Frees the scratch frame and makes one of exactly `pixels` pixels. False
    // when that allocation fails (the state then has none).
    bool reserveScratch(int64_t pixels);
};

}  // namespace AnimationRender
