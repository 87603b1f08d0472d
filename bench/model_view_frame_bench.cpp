// The CPU side of one frame of the 3D view: the clip time moves, the model is
// posed and skinned (a 50,000-vertex mesh on a 64-joint chain), and the
// render key is built and compared. A still frame does the key alone. The GL
// draw is the driver's and is left out.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/view/clip_playback.h"
#include "app/view/model_view_rules.h"
#include "ui/retro_preview_renderer.h"
#include "bending_chain_document.h"

namespace {

// A bending chain with one two-second clip, and eight textures on the
// model's materials.
AppState makeDocument() {
    AppState state;
    BendingChain::openAsDocument(state, 4);
    for (int i = 0; i < 8; ++i) {
        auto entry = std::make_unique<TextureEntry>();
        entry->materialIndex = i / 2;
        entry->mapType = i % 2 ? MapSlot::Metalness : MapSlot::Albedo;
        entry->textureGeneration = i + 1;
        state.document.textures.push_back(std::move(entry));
    }
    state.document.activeTexture = 0;
    return state;
}

// The key as the view builds it each frame.
ModelViewRules::RenderKey frameKey(const AppState& state, const ClipPlayback::Playback& playback, float azimuth) {
    ModelViewRules::Orbit orbit;
    const ModelViewRules::CameraPose camera = ModelViewRules::orbitCamera(orbit, azimuth, 30, 5, Vec3{});
    ModelViewRules::RenderKey key;
    key.position = camera.position;
    key.target = camera.target;
    key.up = camera.up;
    key.fovy = camera.fovy;
    key.uploadHash = ModelViewRules::textureUploadHash(state);
    key.materialHash = RetroPreviewRenderer::stateHash(state);
    key.generation = state.document.generation;
    key.picture = ModelViewRules::pictureSize(state.retroPreview, 800, 600);
    key.settings = state.retroPreview;
    key.clear = ModelViewRules::clearColor(state.retroPreview, false);
    key.modelOpen = state.document.modelLoaded;
    key.poseCount = playback.poseCount;
    return key;
}

void BM_ViewFramePlayingClip(benchmark::State& bench) {
    AppState state = makeDocument();
    ClipPlayback::Playback playback;
    playback.poseGeneration = state.document.generation;
    ClipPlayback::togglePlay(playback);
    ModelViewRules::PictureCache cache;
    double now = 0.0;
    for (auto _ : bench) {
        const ClipPlayback::PoseRequest request =
            ClipPlayback::updateAnimation(playback, state.document, 1.0f / 60, now, false);
        if (request.due) {
            ClipPlayback::poseModel(playback.pose, *state.document.modelInfo.rig, *state.document.model, request.clip, request.time);
            ClipPlayback::posed(playback, now, now);
        }
        benchmark::DoNotOptimize(ModelViewRules::needsRender(cache, frameKey(state, playback, 45.0f)));
        now += 1.0 / 60;
    }
}
BENCHMARK(BM_ViewFramePlayingClip)->Unit(benchmark::kMillisecond);

void BM_ViewFrameStill(benchmark::State& bench) {
    AppState state = makeDocument();
    ClipPlayback::Playback playback;
    ModelViewRules::PictureCache cache;
    for (auto _ : bench) {
        ClipPlayback::updateAnimation(playback, state.document, 1.0f / 60, 0.0, false);
        benchmark::DoNotOptimize(ModelViewRules::needsRender(cache, frameKey(state, playback, 45.0f)));
    }
}
BENCHMARK(BM_ViewFrameStill)->Unit(benchmark::kMicrosecond);

}  // namespace
