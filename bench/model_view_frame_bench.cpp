// The CPU side of one frame of the 3D view: the clip time moves, the model is
// posed and skinned (a 50,000-vertex mesh on a 64-joint chain), and the
// render key is built and compared. A still frame does the key alone. The GL
// draw is the driver's and is left out.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/clip_playback.h"
#include "app/model_view_rules.h"
#include "ui/retro_preview_renderer.h"

namespace {

constexpr int jointCount = 64;
constexpr int vertexCount = 50000;

// A bending chain with one two-second clip, and eight textures on the
// model's materials.
AppState makeDocument() {
    AppState state;
    auto rig = std::make_shared<ModelAnim::Rig>();
    ModelAnim::RigSkin skin;
    ModelAnim::AnimationClip clip;
    clip.name = "Bend";
    clip.duration = 2.0f;
    for (int j = 0; j < jointCount; ++j) {
        ModelAnim::RigNode node;
        node.parent = j - 1;
        node.restTranslation = Vec3{0, j == 0 ? 0.0f : 1.0f, 0};
        node.restLocal = ModelAnim::composeTrs(node.restTranslation, node.restRotation, node.restScale);
        rig->nodes.push_back(node);
        skin.joints.push_back(j);
        ModelAnim::AnimationChannel bend;
        bend.node = j;
        bend.path = ModelAnim::PathRotation;
        for (int k = 0; k <= 60; ++k) {
            const float half = 0.02f * std::sin(float(k + j) * 0.3f);
            bend.times.push_back(float(k) / 30.0f);
            bend.values.insert(bend.values.end(), {0, 0, std::sin(half), std::cos(half)});
        }
        clip.channels.push_back(bend);
    }
    for (const auto& global : ModelAnim::computeRestGlobals(*rig))
        skin.inverseBindMatrices.push_back(ModelMath::invert(global));
    rig->skins.push_back(skin);
    rig->clips.push_back(clip);
    rig->meshBindings.push_back({0, -1});

    auto model = std::make_shared<Models::Model>();
    Models::Mesh mesh;
    mesh.vertexCount = vertexCount;
    for (int v = 0; v < vertexCount; ++v) {
        const float y = float(v) / vertexCount * jointCount;
        mesh.positions.insert(mesh.positions.end(), {std::cos(float(v)), y, std::sin(float(v))});
        mesh.normals.insert(mesh.normals.end(), {std::cos(float(v)), 0, std::sin(float(v))});
        const int j = std::min(jointCount - 1, int(y));
        const int next = std::min(jointCount - 1, j + 1), prev = std::max(0, j - 1), far = (j + 7) % jointCount;
        mesh.boneIds.insert(mesh.boneIds.end(), {uint8_t(j), uint8_t(next), uint8_t(prev), uint8_t(far)});
        mesh.boneWeights.insert(mesh.boneWeights.end(), {0.55f, 0.25f, 0.15f, 0.05f});
    }
    model->meshes.push_back(std::move(mesh));
    model->materials.assign(4, Models::defaultMaterial());
    model->meshMaterial = {0};
    ModelAnim::prepareRig(*rig, *model);
    state.model = model;
    state.modelLoaded = true;
    state.modelInfo.rig = rig;
    for (int i = 0; i < 8; ++i) {
        auto entry = std::make_unique<TextureEntry>();
        entry->materialIndex = i / 2;
        entry->mapType = i % 2;
        entry->textureGeneration = i + 1;
        state.textures.push_back(std::move(entry));
    }
    state.activeTexture = 0;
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
    key.generation = state.generation;
    key.picture = ModelViewRules::pictureSize(state.retroPreview, 800, 600);
    key.settings = state.retroPreview;
    key.clear = ModelViewRules::clearColor(state.retroPreview, false);
    key.modelOpen = state.modelLoaded;
    key.poseCount = playback.poseCount;
    return key;
}

void BM_ViewFramePlayingClip(benchmark::State& bench) {
    AppState state = makeDocument();
    ClipPlayback::Playback playback;
    playback.poseGeneration = state.generation;
    ClipPlayback::togglePlay(playback);
    ModelViewRules::PictureCache cache;
    double now = 0.0;
    for (auto _ : bench) {
        const ClipPlayback::PoseRequest request =
            ClipPlayback::updateAnimation(playback, state, 1.0f / 60, now, false);
        if (request.due) {
            ClipPlayback::poseModel(playback.pose, *state.modelInfo.rig, *state.model, request.clip, request.time);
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
        ClipPlayback::updateAnimation(playback, state, 1.0f / 60, 0.0, false);
        benchmark::DoNotOptimize(ModelViewRules::needsRender(cache, frameKey(state, playback, 45.0f)));
    }
}
BENCHMARK(BM_ViewFrameStill)->Unit(benchmark::kMicrosecond);

}  // namespace
