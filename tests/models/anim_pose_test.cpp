/*
 * Checks keyframe sampling and the pose-and-skin pass. sampleChannel is driven directly with
 * hand-built channels and read back into a fixed four-float buffer. The skinning tests build a
 * two-joint rig and pose it with poseRig, which fills a Pose; they then pass that Pose to
 * skinMesh, which writes a mesh's anim arrays. prepareRig runs on the finished rig and model
 * before any posing. The first poseRig call sizes the Pose so that later frames can reuse it.
 */
#include "models/anim_pose.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

#include "support/allocation_counter.h"

namespace {

using ModelAnim::AnimationChannel;
using ModelAnim::ChannelPath;
using ModelAnim::Interpolation;
using ModelMath::Quaternion;

// Sets only path, interpolation, key times and values and leaves node as default-constructed, so a
// caller that needs a target node sets it afterwards, as the scene below does.
AnimationChannel channel(ChannelPath path, Interpolation interpolation, std::vector<float> times, std::vector<float> values) {
    AnimationChannel c;
    c.path = path;
    c.interpolation = interpolation;
    c.times = std::move(times);
    c.values = std::move(values);
    return c;
}

TEST(SampleChannel, Table) {
    struct Case {
        const char* name;
        AnimationChannel channel;
        float time;
        std::vector<float> expected;
    };
    const float half = std::sqrt(0.5f);
    // Two three-float keys, (1, 2, 3) at time 0 and (5, 10, -1) at time 1. A quarter of the way
    // gives 1 + 0.25 * 4 = 2, 2 + 0.25 * 8 = 4 and 3 + 0.25 * -4 = 2.
    const std::vector<float> pq = {1, 2, 3, 5, 10, -1};
    // With repeated time 0.5, sampling at 0.5 must return the third key (2, 2, 2), not the second.
    // Cubic spline keys hold in-tangent, value, out-tangent, so the 18 floats are two keys of
    // three vectors: values (0, 0, 0) and (4, 6, 8) with zero tangents between them, while the
    // last key's out-tangent (9, 9, 9) lies past the end and must leave the result alone.
    const std::vector<Case> cases = {
        {"one key", channel(ChannelPath::Translation, Interpolation::Linear, {2}, {7, 8, 9}), 100, {7, 8, 9}},
        {"a quarter of the way", channel(ChannelPath::Translation, Interpolation::Linear, {0, 1}, pq), 0.25f, {2, 4, 2}},
        {"before the first key", channel(ChannelPath::Translation, Interpolation::Linear, {0, 1}, pq), -1, {1, 2, 3}},
        {"after the last key", channel(ChannelPath::Translation, Interpolation::Linear, {0, 1}, pq), 5, {5, 10, -1}},
        {"step holds the earlier key", channel(ChannelPath::Scale, Interpolation::Step, {0, 1}, pq), 0.9f, {1, 2, 3}},
        {"repeated key time takes the later key", channel(ChannelPath::Translation, Interpolation::Linear, {0, 0.5f, 0.5f, 1}, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}), 0.5f, {2, 2, 2}},
        // Zero tangents: a smooth step whose middle is the mean.
        {"cubic spline middle", channel(ChannelPath::Translation, Interpolation::CubicSpline, {0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 6, 8, 9, 9, 9}), 0.5f, {2, 3, 4}},
        // q and -q are the same rotation: no half-turn detour on the way.
        {"q to -q stays put", channel(ChannelPath::Rotation, Interpolation::Linear, {0, 1}, {0, 0, half, half, 0, 0, -half, -half}), 0.5f, {0, 0, half, half}},
        {"rotation normalised", channel(ChannelPath::Rotation, Interpolation::Step, {0}, {0, 0, 0, 2}), 0, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four floats hold the widest case, a quaternion; the count passed is the expected length,
        // so translation and scale cases write three.
        float out[4] = {};
        ModelAnim::sampleChannel(c.channel, c.time, out, int(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-5) << i;
    }
}

TEST(SampleChannel, ShortWayBetweenNearOpposites) {
    // 10 degrees about Z and the negation of 30 degrees: halfway is 20 degrees.
    auto aboutZ = [](float degrees) {
        // A quaternion carries half its angle, so degrees * pi / 360 is the half-angle in radians,
        // giving (0, 0, sin, cos) about Z.
        const float h = degrees * float(M_PI) / 360.0f;
        return std::vector<float>{0, 0, std::sin(h), std::cos(h)};
    };
    std::vector<float> values = aboutZ(10);
    // Negating the 30-degree key moves it to the far hemisphere from the first key, so the
    // expected 20 degrees holds only if sampling takes the shorter arc between them.
    for (float v : aboutZ(30)) values.push_back(-v);
    float out[4];
    ModelAnim::sampleChannel(channel(ChannelPath::Rotation, Interpolation::Linear, {0, 1}, values), 0.5f, out, 4);
    const std::vector<float> expected = aboutZ(20);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[size_t(i)], 1e-4);
}

// Two nodes: a root and a child at x = 1 that one clip moves by +1 on y.
// Skin 0 uses both as joints; mesh 0 is skinned, mesh 1 hangs from the child.
struct TwoJointScene {
    ModelAnim::Rig rig;
    Models::Model model;

    TwoJointScene() {
        ModelAnim::RigNode root, child;
        child.parent = 0;
        child.restTranslation = Vec3{1, 0, 0};
        // The child's restLocal is composed from its rest TRS here because the nodes are built by
        // hand; the root stays default-constructed.
        child.restLocal = ModelAnim::composeTrs(child.restTranslation, child.restRotation, child.restScale);
        rig.nodes = {root, child};
        ModelAnim::RigSkin skin;
        skin.joints = {0, 1};
        const auto globals = ModelAnim::computeRestGlobals(rig);
        // Each inverse bind matrix is the inverse of its joint's rest global, so a joint's rest
        // global times its inverse bind matrix is the identity.
        skin.inverseBindMatrices = {ModelMath::invert(globals[0]), ModelMath::invert(globals[1])};
        rig.skins = {skin};
        // Each pair is a skin index and a node index, -1 for none: mesh 0 uses skin 0, and mesh 1
        // follows node 1 with no skin.
        rig.meshBindings = {{0, -1}, {-1, 1}};
        ModelAnim::AnimationClip clip;
        // Keys (1, 0, 0) at time 0 and (1, 2, 0) at time 1 against a rest translation of (1, 0,
        // 0): at time 1 the child sits 2 above its rest place.
        clip.channels = {channel(ChannelPath::Translation, Interpolation::Linear, {0, 1}, {1, 0, 0, 1, 2, 0})};
        clip.channels[0].node = 1;
        rig.clips = {clip};

        Models::Mesh skinned;
        skinned.vertexCount = 4;
        skinned.positions = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
        skinned.normals = {0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        // Vertex 0: weights 0 everywhere. Vertex 1: 2 and 2 on both joints.
        // Vertex 2: all on joint 1 (zero normal). Vertex 3: a bone past the
        // joint count, ignored, leaving joint 1.
        skinned.boneIds = {0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 9, 1, 0, 0};
        // Vertex 1's weights 2 and 2 sum to 4, and its expected mean position shows the weights
        // are divided by their sum. Vertex 3 keeps only 0.5 on joint 1 once bone 9 is dropped, yet
        // it moves the full (0, 2, 0).
        skinned.boneWeights = {0, 0, 0, 0, 2, 2, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0};
        Models::Mesh hung;
        hung.vertexCount = 1;
        hung.positions = {1, 0, 0};
        hung.normals = {1, 0, 0};
        model.meshes = {skinned, hung};
        // Called only once the rig and both meshes are complete, and before any poseRig.
        ModelAnim::prepareRig(rig, model);
    }
};

TEST(PoseAndSkin, WeightsTable) {
    TwoJointScene scene;
    ModelAnim::Pose pose;
    ModelAnim::poseRig(scene.rig, 0, 1.0f, pose);  // child moved by (0, 2, 0) from rest
    ModelAnim::skinMesh(scene.rig, pose, 0, scene.model.meshes[0]);
    ModelAnim::skinMesh(scene.rig, pose, 1, scene.model.meshes[1]);
    struct Case {
        const char* name;
        int mesh;
        int vertex;
        Vec3 position;
        Vec3 normal;
    };
    // The expected values are for time 1, with the child moved (0, 2, 0) and joint 0 not moved.
    // Vertex 1 at (1, 0, 0) with equal weights lands at (1, 1, 0). The hung vertex (1, 0, 0) lands
    // at (1, 2, 0), its node's move from rest; its full global transform would give (2, 2, 0).
    // Translations leave normals as they were.
    const std::vector<Case> cases = {
        {"no weight keeps the bind position", 0, 0, {0, 0, 0}, {0, 0, 1}},
        {"weights 2 and 2 give the mean", 0, 1, {1, 1, 0}, {0, 0, 1}},
        {"zero normal stays zero", 0, 2, {2, 2, 0}, {0, 0, 0}},
        {"bad bone index ignored", 0, 3, {3, 2, 0}, {0, 0, 1}},
        {"unskinned mesh follows its node", 1, 0, {1, 2, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Models::Mesh& mesh = scene.model.meshes[size_t(c.mesh)];
        // The anim arrays keep the bind layout of three floats per vertex.
        const float* p = &mesh.animPositions[size_t(c.vertex) * 3];
        const float* n = &mesh.animNormals[size_t(c.vertex) * 3];
        EXPECT_NEAR(p[0], c.position.x, 1e-5);
        EXPECT_NEAR(p[1], c.position.y, 1e-5);
        EXPECT_NEAR(p[2], c.position.z, 1e-5);
        EXPECT_NEAR(n[0], c.normal.x, 1e-5);
        EXPECT_NEAR(n[1], c.normal.y, 1e-5);
        EXPECT_NEAR(n[2], c.normal.z, 1e-5);
    }
    EXPECT_EQ(scene.model.meshes[0].positions[3], 1.0f);  // bind arrays untouched
}

TEST(PoseAndSkin, RestPoseForABadClipIndex) {
    TwoJointScene scene;
    ModelAnim::Pose pose;
    // -1 lies below the range and 1 is one past the single clip; both must leave the child's
    // delta, restDeltas[1], at identity.
    for (int clip : {-1, 1}) {
        ModelAnim::poseRig(scene.rig, clip, 0.7f, pose);
        // Reads the matrix as 16 consecutive floats starting at m0 and compares them with a
        // default-constructed Matrix taken as the identity.
        const float* delta = &pose.restDeltas[1].m0;
        const ModelMath::Matrix identity;
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(delta[i], (&identity.m0)[i], 1e-6);
    }
}

TEST(PoseAndSkin, AFrameAllocatesNothing) {
    TwoJointScene scene;
    ModelAnim::Pose pose;
    ModelAnim::poseRig(scene.rig, 0, 0.0f, pose);  // sizes the pose once
    // Counting starts only after the first poseRig has sized the Pose; ten frames of posing and of
    // skinning both meshes must add no allocations.
    const long before = TestSupport::allocationCount.load();
    for (int frame = 0; frame < 10; ++frame) {
        ModelAnim::poseRig(scene.rig, 0, float(frame) / 10, pose);
        for (int m = 0; m < 2; ++m) ModelAnim::skinMesh(scene.rig, pose, m, scene.model.meshes[size_t(m)]);
    }
    EXPECT_EQ(TestSupport::allocationCount.load() - before, 0);
}

TEST(PoseAndSkin, SkinMeshLeavesUnusableMeshesAlone) {
    TwoJointScene scene;
    ModelAnim::Pose pose;
    ModelAnim::poseRig(scene.rig, 0, 1.0f, pose);
    Models::Mesh copy = scene.model.meshes[1];
    // Mesh index 2 has no entry in meshBindings. Float 1 is vertex 0's y, which skinning at time 1
    // would set to 2.
    ModelAnim::skinMesh(scene.rig, pose, 2, copy);  // no binding
    EXPECT_EQ(copy.animPositions[1], 0.0f);
    // A binding with neither a skin nor a node is left alone as well.
    scene.rig.meshBindings[1] = {-1, -1};
    ModelAnim::skinMesh(scene.rig, pose, 1, copy);
    EXPECT_EQ(copy.animPositions[1], 0.0f);
}

}  // namespace
