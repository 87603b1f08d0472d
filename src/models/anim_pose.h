// Posing a rig at a clip and time, and skinning the model's meshes on the
// CPU into their animated position and normal arrays. The caller owns the
// Pose and passes it again every frame: its arrays are resized only when the
// rig's size changes, so a frame allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "models/anim_rig.h"

namespace ModelAnim {

struct Pose {
    std::vector<Matrix> globals;      // model space, one a node
    std::vector<Matrix> restDeltas;   // inverse rest global, then global
    std::vector<std::vector<Matrix>> jointMatrices;   // by skin, by joint
    std::vector<std::vector<Matrix>> normalMatrices;  // transposed inverses of the above
    std::vector<Vec3> translations;
    std::vector<Quaternion> rotations;
    std::vector<Vec3> scales;
    std::vector<uint8_t> animated;  // 1 when a channel drove the node this call
};

// The channel's value at `time` (held before the first and after the last
// key); 3 floats for translation and scale, 4 for rotation (unit length).
void sampleChannel(const AnimationChannel& channel, float time, float* out, int components);

// A clip index out of range gives the rest pose. Time is not wrapped.
void poseRig(const Rig& rig, int clip, float time, Pose& pose);

// Writes only the mesh's animated arrays; does nothing for a mesh index
// without a binding, a mesh without positions or animated positions, or an
// unbound mesh.
void skinMesh(const Rig& rig, const Pose& pose, int meshIndex, Models::Mesh& mesh);

}  // namespace ModelAnim
