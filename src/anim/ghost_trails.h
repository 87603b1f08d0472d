// Ghost trails: earlier frames laid over the current one, fading and
// drifting by a fixed offset per step. The frames come from the ring in the
// render state, filled with frames after their effects but before their own
// trails, so trails never contain trails.
#pragma once

#include <vector>

#include "anim/effect_settings.h"
#include "anim/render_state.h"
#include "platform/image.h"

// Stores a copy of the frame in the ring: trailLength + 1 slots (9 from
// trailLength 8 on); a different slot count empties the ring first. A
// trailLength below 1 stores nothing.
void pushGhostFrame(AnimationRender::RenderState& state, const Image& frame, int trailLength);

// Frees every slot; head, count and capacity become 0.
void clearGhostRing(AnimationRender::RenderState& state);

// Lays the trails (oldest first; the last is the previous frame) over the
// frame in place, the older and fainter over the newer. Trails without
// pixels or of another size are skipped.
void drawGhostTrails(Image& frame, const std::vector<const Image*>& trails, const GhostSettings& settings);
