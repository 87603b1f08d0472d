/*
 * Keeps recent processed frames in a fixed ring inside the render state and blends them over the
 * current frame. pushGhostFrame copies each frame into the slot at the head, advances the head and
 * counts up to the ring's capacity. drawGhostTrails then lays the given trails over the frame,
 * each one shifted and faded by its step.
 */
#include "anim/ghost_trails.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "anim/effect_math.h"

void clearGhostRing(AnimationRender::RenderState& state) {
    for (OwnedImage& slot : state.ring) slot.reset();
    state.ringHead = 0;
    state.ringCount = 0;
    state.ringCapacity = 0;
}

void pushGhostFrame(AnimationRender::RenderState& state, const Image& frame, int trailLength) {
    if (trailLength < 1) return;
    // The ring has one slot per trail step plus one for the current frame, so trailLength 3 gives
    // 4 slots.
    const int capacity = trailLength >= 8 ? AnimationRender::ghostRingSlots : trailLength + 1;
    if (capacity != state.ringCapacity) {
        clearGhostRing(state);
        state.ringCapacity = capacity;
    }
    OwnedImage& slot = state.ring[size_t(state.ringHead)];
    slot = ImageOps::copy(frame);
    // A failed copy leaves the head and count as they were.
    if (slot.empty()) {
        slot.reset();
        return;
    }
    state.ringHead = (state.ringHead + 1) % capacity;
    state.ringCount = std::min(state.ringCount + 1, capacity);
}

void drawGhostTrails(Image& frame, const std::vector<const Image*>& trails, const GhostSettings& settings) {
    if (!frame.data || frame.format != PixelFormat::Rgba8 || trails.empty()) return;
    const int width = frame.width;
    const int height = frame.height;
    // There are never more steps than trails given, and none when trailLength is negative.
    const int steps = int(std::min<int64_t>(std::max(settings.trailLength, 0), int64_t(trails.size())));
    auto* out = static_cast<Color*>(frame.data);
    float opacity = settings.trailOpacity;
    for (int k = 1; k <= steps; ++k) {
        const Image* trail = trails[trails.size() - size_t(k)];
        if (!trail || !trail->data || trail->format != PixelFormat::Rgba8 || trail->width != width ||
            trail->height != height)
            continue;
        // Opacity fades only for trails that are actually drawn, and before they are drawn. With
        // opacity 0.5 and decay 0.6, the first step gets 0.3 and the second 0.18.
        opacity *= settings.decay;
        const int64_t dx = EffectMath::nearest(float(k) * settings.offsetX);
        const int64_t dy = EffectMath::nearest(float(k) * settings.offsetY);
        const auto* in = static_cast<const Color*>(trail->data);
        // Rows and columns are bounded so that y - dy and x - dx stay inside the trail.
        const int64_t firstY = std::max<int64_t>(0, dy), lastY = std::min<int64_t>(height, height + dy);
        const int64_t firstX = std::max<int64_t>(0, dx), lastX = std::min<int64_t>(width, width + dx);
        for (int64_t y = firstY; y < lastY; ++y) {
            const Color* rowIn = in + (y - dy) * width;
            Color* rowOut = out + y * width;
            for (int64_t x = firstX; x < lastX; ++x) {
                const Color& t = rowIn[x - dx];
                if (t.a == 0) continue;
                // Held at 1: a stronger trail would give the output a
                // negative share and colours outside a byte.
                const float a = std::min(1.0f, t.a / 255.0f * opacity);
                if (!(a > 0.0f)) continue;
                Color& o = rowOut[x];
                // This is straight-alpha over: b is the backdrop's share and v is the result
                // alpha. For example, two opaque pixels with a = 0.3 give 70% output and 30%
                // trail, with alpha 255.
                const float b = o.a / 255.0f * (1.0f - a);
                const float v = a + b;
                o.r = uint8_t(std::floor((o.r * b + t.r * a) / v + 0.5f));
                o.g = uint8_t(std::floor((o.g * b + t.g * a) / v + 0.5f));
                o.b = uint8_t(std::floor((o.b * b + t.b * a) / v + 0.5f));
                o.a = uint8_t(std::floor(v * 255.0f + 0.5f));
            }
        }
    }
}
