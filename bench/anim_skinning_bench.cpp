// One frame of posing a 64-joint chain at a clip time and skinning a
// 50,000-vertex mesh with normals, four influences a vertex. The frame
// budget for this is 2 ms.
#include "models/anim_pose.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int jointCount = 64;
constexpr int vertexCount = 50000;

struct Scene {
    ModelAnim::Rig rig;
    Models::Model model;
};

Scene makeScene() {
    Scene scene;
    ModelAnim::RigSkin skin;
    ModelAnim::AnimationClip clip;
    for (int j = 0; j < jointCount; ++j) {
        ModelAnim::RigNode node;
        node.parent = j - 1;
        node.restTranslation = Vec3{0, j == 0 ? 0.0f : 1.0f, 0};
        node.restLocal = ModelAnim::composeTrs(node.restTranslation, node.restRotation, node.restScale);
        scene.rig.nodes.push_back(node);
        skin.joints.push_back(j);
        ModelAnim::AnimationChannel bend;
        bend.node = j;
        bend.path = ModelAnim::PathRotation;
        for (int k = 0; k < 30; ++k) {
            const float half = 0.02f * std::sin(float(k + j) * 0.3f);
            bend.times.push_back(float(k) / 30.0f);
            bend.values.insert(bend.values.end(), {0, 0, std::sin(half), std::cos(half)});
        }
        clip.channels.push_back(bend);
    }
    const auto globals = ModelAnim::computeRestGlobals(scene.rig);
    for (const auto& global : globals) skin.inverseBindMatrices.push_back(ModelMath::invert(global));
    scene.rig.skins.push_back(skin);
    scene.rig.clips.push_back(clip);
    scene.rig.meshBindings.push_back({0, -1});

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
    scene.model.meshes.push_back(std::move(mesh));
    ModelAnim::prepareRig(scene.rig, scene.model);
    return scene;
}

void BM_PoseAndSkin50kVertices64Joints(benchmark::State& state) {
    Scene scene = makeScene();
    ModelAnim::Pose pose;
    float time = 0;
    for (auto _ : state) {
        ModelAnim::poseRig(scene.rig, 0, time, pose);
        ModelAnim::skinMesh(scene.rig, pose, 0, scene.model.meshes[0]);
        benchmark::DoNotOptimize(scene.model.meshes[0].animPositions.data());
        time = std::fmod(time + 1.0f / 60.0f, 1.0f);
    }
}
BENCHMARK(BM_PoseAndSkin50kVertices64Joints)->Unit(benchmark::kMillisecond);

}  // namespace
