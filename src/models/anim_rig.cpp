/*
 * Builds and finishes rig data. It composes node transforms, walks the hierarchy for rest globals,
 * and fills the per-node inverse rest globals, the per-skin bind corrections and the mesh
 * animation arrays that posing reads.
 */
#include "models/anim_rig.h"

#include <cmath>
#include <utility>

#include "platform/text.h"

namespace ModelAnim {

Matrix composeTrs(const Vec3& t, const Quaternion& r, const Vec3& s) {
    using namespace ModelMath;
    // multiply(a, b) applies a first, so scale is applied before rotation and translation comes
    // last.
    return multiply(multiply(scaling(s.x, s.y, s.z), rotation(r)), translation(t.x, t.y, t.z));
}

std::vector<Matrix> computeRestGlobals(const Rig& rig) {
    std::vector<Matrix> globals(rig.nodes.size());
    for (size_t i = 0; i < rig.nodes.size(); ++i) {
        const RigNode& node = rig.nodes[i];
        // Relies on every parent index being lower than its child's, so globals[parent] is filled
        // before it is read.
        globals[i] = node.parent < 0 ? node.restLocal : ModelMath::multiply(node.restLocal, globals[size_t(node.parent)]);
    }
    return globals;
}

std::string rigLoadMessage(bool noClips, int leftOut) {
    if (noClips) return tr("The model's animations could not be read. It opened without clips.");
    return formatText(tr("Animations left out because they could not be read: %d"), leftOut);
}

void clearRigKeepMessage(Rig& rig, std::string message) {
    // Assigning a fresh Rig clears every member, message included, so the message is set
    // afterwards.
    rig = Rig{};
    rig.message = std::move(message);
}

Quaternion unitOrSame(const Quaternion& q) {
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 0.0f) length = 1.0f;
    return Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
}

namespace {

bool nearIdentity(const Matrix& m) {
    const float* a = &m.m0;
    // A default-constructed Matrix serves as the identity here, and each of the 16 floats must lie
    // within 0.0001 of it.
    const Matrix identity;
    const float* b = &identity.m0;
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > 0.0001f) return false;
    return true;
}

}  // namespace

void prepareRig(Rig& rig, Models::Model& model) {
    const std::vector<Matrix> globals = computeRestGlobals(rig);
    rig.inverseRestGlobals.resize(globals.size());
    for (size_t i = 0; i < globals.size(); ++i) rig.inverseRestGlobals[i] = ModelMath::invert(globals[i]);
    for (RigSkin& skin : rig.skins) {
        skin.bindCorrection = ModelMath::identity();
        if (skin.joints.empty() || skin.inverseBindMatrices.empty()) continue;
        // Only joint 0 is tested. When its inverse bind times its rest global is not identity, the
        // inverse of that product becomes the correction multiplied onto every joint matrix of the
        // skin.
        const Matrix p = ModelMath::multiply(skin.inverseBindMatrices[0], globals[size_t(skin.joints[0])]);
        if (!nearIdentity(p)) skin.bindCorrection = ModelMath::invert(p);
    }
    for (size_t i = 0; i < model.meshes.size() && i < rig.meshBindings.size(); ++i) {
        Models::Mesh& mesh = model.meshes[i];
        if (mesh.positions.empty() || mesh.vertexCount <= 0) continue;
        // Animated arrays start as copies of the rest arrays so that an unposed mesh still has
        // data; arrays already filled are kept.
        if (mesh.animPositions.empty()) mesh.animPositions = mesh.positions;
        if (!mesh.normals.empty() && mesh.animNormals.empty()) mesh.animNormals = mesh.normals;
    }
}

}  // namespace ModelAnim
