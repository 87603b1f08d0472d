// The load the posing benchmarks share: a 64-joint chain bending under one
// clip, skinning a 50,000-vertex mesh with normals, four influences a vertex.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "models/anim_pose.h"

namespace BendingChain {

constexpr int jointCount = 64;
constexpr int vertexCount = 50000;

// Adds the chain, its skin and a clip of `keyCount` keys at 30 a second to
// `rig`, and fills `mesh`; the caller puts the mesh on its model and calls
// prepareRig.
inline void build(ModelAnim::Rig& rig, Models::Mesh& mesh, int keyCount) {
    ModelAnim::RigSkin skin;
    ModelAnim::AnimationClip clip;
    for (int j = 0; j < jointCount; ++j) {
        ModelAnim::RigNode node;
        node.parent = j - 1;
        node.restTranslation = Vec3{0, j == 0 ? 0.0f : 1.0f, 0};
        node.restLocal = ModelAnim::composeTrs(node.restTranslation, node.restRotation, node.restScale);
        rig.nodes.push_back(node);
        skin.joints.push_back(j);
        ModelAnim::AnimationChannel bend;
        bend.node = j;
        bend.path = ModelAnim::ChannelPath::Rotation;
        for (int k = 0; k < keyCount; ++k) {
            const float half = 0.02f * std::sin(float(k + j) * 0.3f);
            bend.times.push_back(float(k) / 30.0f);
            bend.values.insert(bend.values.end(), {0, 0, std::sin(half), std::cos(half)});
        }
        clip.channels.push_back(bend);
    }
    for (const auto& global : ModelAnim::computeRestGlobals(rig))
        skin.inverseBindMatrices.push_back(ModelMath::invert(global));
    rig.skins.push_back(skin);
    rig.clips.push_back(clip);
    rig.meshBindings.push_back({0, -1});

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
}

}  // namespace BendingChain
