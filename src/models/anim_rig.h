// The animation rig of an open model: the node hierarchy at rest, the skins,
// which node or skin moves each mesh, and the clips with their keys unpacked
// into flat float arrays. Built once on the load task (from glTF or IQM),
// read-only afterwards; posing reads it every frame.
#pragma once

#include <string>
#include <vector>

#include "models/model.h"
#include "models/model_math.h"

namespace ModelAnim {

using ModelMath::Matrix;
using ModelMath::Quaternion;

constexpr int maxSkinJoints = 256;
constexpr int maxClips = 4096;
constexpr uint64_t keyBudgetBytes = 805306368;  // 768 MiB of key data a file

struct RigNode {
    int parent = -1;  // rig index, always below the node's own
    Matrix restLocal;
    Vec3 restTranslation;
    Quaternion restRotation;
    Vec3 restScale{1, 1, 1};
};

struct RigSkin {
    std::vector<int> joints;  // rig node of each joint
    std::vector<Matrix> inverseBindMatrices;
    Matrix bindCorrection;  // identity unless the bind and rest poses disagree
};

struct MeshBinding {
    int skin = -1;
    int node = -1;  // both -1: never posed
};

// What a channel moves; its position among a joint's three channels.
enum class ChannelPath : int { Translation = 0, Rotation = 1, Scale = 2 };
enum class Interpolation : int { Step = 0, Linear = 1, CubicSpline = 2 };

struct AnimationChannel {
    int node = 0;
    ChannelPath path = ChannelPath::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;   // non-decreasing, the first >= 0
    std::vector<float> values;  // 3 or 4 floats a key; three such groups a key for cubic spline
};

struct AnimationClip {
    std::string name;
    float duration = 0;
    float framesPerSecond = 30.0f;
    std::vector<AnimationChannel> channels;
};

struct Rig {
    std::vector<RigNode> nodes;
    std::vector<RigSkin> skins;
    std::vector<MeshBinding> meshBindings;  // by mesh index
    std::vector<AnimationClip> clips;
    std::vector<Matrix> inverseRestGlobals;  // filled by prepareRig
    std::string message;                     // one translated warning, or ""
};

// Scale, then rotate (the quaternion as given), then translate.
Matrix composeTrs(const Vec3& translation, const Quaternion& rotation, const Vec3& scale);

// Model-space rest transform of every node; parents come first.
std::vector<Matrix> computeRestGlobals(const Rig& rig);

// The translated warning for animations left out.
std::string rigLoadMessage(bool noClips, int leftOut);

// Empties the rig in place and keeps only `message`.
void clearRigKeepMessage(Rig& rig, std::string message);

// Finishes a rig with clips: inverse rest globals, each skin's bind
// correction, and animated position and normal arrays for every bound mesh
// that lacks them.
void prepareRig(Rig& rig, Models::Model& model);

// The quaternion divided by its length (a length of 0 counts as 1).
Quaternion unitOrSame(const Quaternion& q);

}  // namespace ModelAnim
