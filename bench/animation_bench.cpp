// Animation rendering: the five per-frame effects on a 512 x 512 frame, and
// a whole render of 24 frames of 512 x 512 through the pipeline at pixel
// size 2 with a 16-colour limit (one shared palette) and ghost trails.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "anim/animation_effects.h"
#include "anim/decoded_frames.h"
#include "anim/render_frames.h"
#include "platform/image.h"

namespace {

// Every frame in this file is side x side RGBA, so 262,144 pixels at 512; the item counts below
// are built on that figure.
constexpr int side = 512;

// Fills one frame the same way on every run: red ramps with x and moves by 3 a frame, green ramps
// with y. Both wrap through uint8_t, e.g. x = 511 at frame 10 gives 255 + 30 = 285, stored as 29.
void fillFrame(Color* p, int frame) {
    // The generator is seeded with the frame number, so each frame's noise differs from the others
    // but is repeatable.
    uint32_t state = 99u + uint32_t(frame);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Linear congruential step; blue keeps bits 24..29 of the state, so it stays within
            // 0..63.
            state = state * 1664525u + 1013904223u;
            p[size_t(y) * side + size_t(x)] =
                Color{uint8_t(x / 2 + frame * 3), uint8_t(y / 2), uint8_t((state >> 24) & 0x3F), 255};
        }
}

std::shared_ptr<AnimationSource> makeSource(int frames) {
    DecodedFrames d;
    allocateFrameBlock(d, side, side, size_t(frames));
    // All frames share one block, and frame f starts f * side * side colours in.
    for (int f = 0; f < frames; ++f) fillFrame(static_cast<Color*>(d.pixels) + size_t(f) * side * side, f);
    d.delaysMs.assign(size_t(frames), 80);
    return makeAnimationSource(d, frames);
}

void BM_FrameEffects(benchmark::State& state) {
    OwnedImage frameOwned = ImageOps::generateColor(side, side, Color{});
    Image& frame = frameOwned.image;
    fillFrame(static_cast<Color*>(frame.data), 0);
    Palette palette;
    for (int k = 0; k < 16; ++k) palette.colors.push_back(Color{uint8_t(k * 16), uint8_t(255 - k * 16), 80, 255});
    AnimationEffectSettings e;
    e.cycleEnabled = e.ditherEnabled = e.glitchEnabled = e.chromaticEnabled = e.crtEnabled = true;
    AnimationRender::RenderState renderState;
    // Scratch is sized to one frame's pixel count before timing starts.
    renderState.reserveScratch(int64_t(side) * side);
    int i = 0;
    for (auto _ : state) {
        // The matcher is fetched inside the loop, so its cost is part of every timed frame.
        const PaletteMatcher* matcher = effectPaletteMatcher(renderState, &palette, e);
        // The frame index cycles through 0..frameCount-1, so effects that depend on the frame
        // index see changing input.
        OwnedImage outOwned = applyFrameEffects(renderState, frame, i++ % e.frameCount, e, matcher);
        Image& out = outOwned.image;
        benchmark::DoNotOptimize(out.data);
    }
    // Items are pixels, one frame per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_FrameEffects)->Unit(benchmark::kMillisecond);

void BM_RenderAnimation(benchmark::State& state) {
    const int frames = 24;
    AnimationRenderJob job = initAnimationRenderJob();
    job.source = makeSource(frames);
    for (int f = 0; f < frames; ++f) job.playback.push_back(PlaybackFrame{f, 80});
    job.settings.pixelSize = 2;
    job.settings.limitColorsEnabled = true;
    job.settings.limitColors = 16;
    job.effects.ghostEnabled = true;
    // Argument 0 or 1 turns sourceSize off or on; both cases are registered below.
    job.sourceSize = state.range(0) != 0;
    for (auto _ : state) {
        job.colorCache = nullptr;  // the shared palette is built in every run
        AnimationRenderResult result = renderAnimationFrames(job, {});
        benchmark::DoNotOptimize(result.frames.data());
    }
    // Items here are frames: 24 per iteration.
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_RenderAnimation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
