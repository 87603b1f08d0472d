// One frame of posing a 64-joint chain at a clip time and skinning a
// 50,000-vertex mesh with normals, four influences a vertex. The frame
// budget for this is 2 ms.
#include "models/anim_pose.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include "bending_chain.h"

namespace {

struct Scene {
    ModelAnim::Rig rig;
    Models::Model model;
};

Scene makeScene() {
    Scene scene;
    Models::Mesh mesh;
    BendingChain::build(scene.rig, mesh, 30);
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
