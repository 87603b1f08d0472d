/*
 * Samples a clip's channels into per-node translation, rotation and scale, composes them down the
 * hierarchy into model-space globals, and turns those into per-skin joint and normal matrices.
 * skinMesh then applies those matrices to a mesh's rest positions and normals. poseRig must run on
 * a Pose before skinMesh reads it, since skinMesh uses only the Pose's jointMatrices,
 * normalMatrices and restDeltas. Nodes the clip does not drive keep their rest local matrix. A
 * skinned mesh blends up to four joints a vertex, while a mesh bound to a node moves rigidly by
 * that node's rest delta.
 */
#include "models/anim_pose.h"

#include <algorithm>
#include <cmath>

namespace ModelAnim {

namespace {

// Key k's value: group 1 of three for cubic spline, else the only group.
const float* keyValue(const AnimationChannel& channel, size_t key, int components) {
    // With 3 components, cubic spline key 2 starts at float (2*3+1)*3 = 21, skipping its
    // in-tangent group; in the other modes key 2 starts at float 6.
    const size_t groups = channel.interpolation == Interpolation::CubicSpline ? 3 : 1;
    const size_t offset = channel.interpolation == Interpolation::CubicSpline ? 1 : 0;
    return channel.values.data() + (key * groups + offset) * size_t(components);
}

// Divides a 4-float quaternion by its length; a zero-length one is left as it is, because it is
// then divided by 1.
void normalizeInPlace(float* q) {
    float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length == 0.0f) length = 1.0f;
    for (int i = 0; i < 4; ++i) q[i] /= length;
}

// Upper-left 3x3 of m applied to v.
inline Vec3 applyLinear(const Matrix& m, const Vec3& v) {
    // The translation is read from m12..m14, so m0..m2 form the first column; this multiplies the
    // matrix by v as a column vector and drops the translation, as directions and normals need.
    return Vec3{m.m0 * v.x + m.m4 * v.y + m.m8 * v.z, m.m1 * v.x + m.m5 * v.y + m.m9 * v.z,
                m.m2 * v.x + m.m6 * v.y + m.m10 * v.z};
}

// Inlined here: the skinning loop calls it four times a vertex.
inline Vec3 applyPoint(const Matrix& m, const Vec3& v) {
    // The same product as applyLinear plus the translation m12..m14, treating v as a point with w
    // = 1.
    return Vec3{m.m0 * v.x + m.m4 * v.y + m.m8 * v.z + m.m12, m.m1 * v.x + m.m5 * v.y + m.m9 * v.z + m.m13,
                m.m2 * v.x + m.m6 * v.y + m.m10 * v.z + m.m14};
}

// Normalises v only when its length exceeds 1e-8, so a degenerate blended normal is returned
// unchanged instead of being divided by a value near zero.
Vec3 unitIfLong(Vec3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 1e-8f) v = Vec3{v.x / length, v.y / length, v.z / length};
    return v;
}

// Resizes only when the size changes, so a Pose reused every frame with the same rig keeps its
// storage.
template <typename T>
void resizeIfNeeded(std::vector<T>& array, size_t size) {
    if (array.size() != size) array.resize(size);
}

}  // namespace

void sampleChannel(const AnimationChannel& channel, float time, float* out, int components) {
    const size_t keys = channel.times.size();
    const size_t c = size_t(components);
    // With no keys, out is left untouched, so the value the caller put there stays.
    if (keys == 0) return;
    const bool rotation = components == 4;
    auto copyKey = [&](size_t key) { std::copy_n(keyValue(channel, key, components), c, out); };
    // A single key, or a time at or before the first key, gives the first value; a time at or
    // after the last key gives the last, so time is clamped.
    if (keys == 1 || time <= channel.times.front()) {
        copyKey(0);
    } else if (time >= channel.times.back()) {
        copyKey(keys - 1);
    } else {
        // upper_bound finds the first key strictly after time; the clamps above put it in
        // 1..keys-1, so k0 is valid. Example: times {0,1,2} at time 1.5 give k1 = 2, k0 = 1; time
        // 1 also gives k0 = 1 with s = 0.
        const size_t k1 = size_t(std::upper_bound(channel.times.begin(), channel.times.end(), time) - channel.times.begin());
        const size_t k0 = k1 - 1;
        const float d = channel.times[k1] - channel.times[k0];
        // A zero-length interval (two equal times) gives s = 0, which is k0's value. Example: keys
        // at 1 and 2, time 1.5, give d = 1, s = 0.5.
        const float s = d > 0 ? (time - channel.times[k0]) / d : 0.0f;
        const float* p = keyValue(channel, k0, components);
        const float* q = keyValue(channel, k1, components);
        if (channel.interpolation == Interpolation::Step) {
            copyKey(k0);
        } else if (channel.interpolation == Interpolation::CubicSpline) {
            // Hermite blend of the two values and two tangents; each tangent term is multiplied by
            // d, the interval's length in time.
            const float* a = channel.values.data() + (k0 * 3 + 2) * c;  // out-tangent of k0
            const float* b = channel.values.data() + (k1 * 3) * c;      // in-tangent of k1
            const float s2 = s * s, s3 = s2 * s;
            for (size_t i = 0; i < c; ++i)
                out[i] = (2 * s3 - 3 * s2 + 1) * p[i] + (s3 - 2 * s2 + s) * d * a[i] + (-2 * s3 + 3 * s2) * q[i] +
                         (s3 - s2) * d * b[i];
        } else if (rotation) {
            // Rotations are interpolated spherically, not per component.
            const Quaternion r = ModelMath::slerp(Quaternion{p[0], p[1], p[2], p[3]}, Quaternion{q[0], q[1], q[2], q[3]}, s);
            out[0] = r.x, out[1] = r.y, out[2] = r.z, out[3] = r.w;
        } else {
            for (size_t i = 0; i < c; ++i) out[i] = p[i] + (q[i] - p[i]) * s;
        }
    }
    // Every rotation result is renormalised, including held, step and spline values; the cubic
    // blend does not keep unit length.
    if (rotation) normalizeInPlace(out);
}

void poseRig(const Rig& rig, int clip, float time, Pose& pose) {
    const size_t nodes = rig.nodes.size();
    resizeIfNeeded(pose.globals, nodes);
    resizeIfNeeded(pose.restDeltas, nodes);
    resizeIfNeeded(pose.translations, nodes);
    // Rotations are reset only when the size changes; each animated node's rotation is overwritten
    // from rest below before it is read.
    if (pose.rotations.size() != nodes) pose.rotations.assign(nodes, Quaternion{0, 0, 0, 0});
    resizeIfNeeded(pose.scales, nodes);
    resizeIfNeeded(pose.animated, nodes);
    // Cleared every call, so the flags mark only the nodes this clip drives in this call.
    std::fill(pose.animated.begin(), pose.animated.end(), uint8_t(0));

    if (clip >= 0 && size_t(clip) < rig.clips.size()) {
        for (const AnimationChannel& channel : rig.clips[size_t(clip)].channels) {
            const size_t n = size_t(channel.node);
            // A channel that names a node outside the rig is skipped.
            if (n >= nodes) continue;
            // The first channel to reach a node seeds all three parts from rest, so a node with
            // only a rotation channel keeps its rest translation and scale.
            if (!pose.animated[n]) {
                pose.animated[n] = 1;
                pose.translations[n] = rig.nodes[n].restTranslation;
                pose.rotations[n] = rig.nodes[n].restRotation;
                pose.scales[n] = rig.nodes[n].restScale;
            }
            if (channel.path == ChannelPath::Rotation) {
                float q[4];
                sampleChannel(channel, time, q, 4);
                pose.rotations[n] = Quaternion{q[0], q[1], q[2], q[3]};
            } else {
                Vec3& target = channel.path == ChannelPath::Translation ? pose.translations[n] : pose.scales[n];
                // The current value goes in as the output, so a channel with no keys leaves it
                // unchanged.
                float v[3] = {target.x, target.y, target.z};
                sampleChannel(channel, time, v, 3);
                target = Vec3{v[0], v[1], v[2]};
            }
        }
    }

    // One forward pass is enough because every parent index is lower than its child's, so the
    // parent's global is already computed.
    for (size_t i = 0; i < nodes; ++i) {
        const RigNode& node = rig.nodes[i];
        const Matrix local = pose.animated[i] ? composeTrs(pose.translations[i], pose.rotations[i], pose.scales[i])
                                              : node.restLocal;
        // multiply(local, parent) applies the local matrix first and then the parent's, the same
        // order computeRestGlobals uses.
        pose.globals[i] = node.parent < 0 ? local : ModelMath::multiply(local, pose.globals[size_t(node.parent)]);
        // Nodes past the end of inverseRestGlobals use identity, which makes their rest delta the
        // plain global.
        const Matrix inverseRest = i < rig.inverseRestGlobals.size() ? rig.inverseRestGlobals[i] : ModelMath::identity();
        // The rest delta maps a rest-pose model-space point to its posed position; skinMesh uses
        // it for meshes bound to a node.
        pose.restDeltas[i] = ModelMath::multiply(inverseRest, pose.globals[i]);
    }

    resizeIfNeeded(pose.jointMatrices, rig.skins.size());
    resizeIfNeeded(pose.normalMatrices, rig.skins.size());
    for (size_t s = 0; s < rig.skins.size(); ++s) {
        const RigSkin& skin = rig.skins[s];
        resizeIfNeeded(pose.jointMatrices[s], skin.joints.size());
        resizeIfNeeded(pose.normalMatrices[s], skin.joints.size());
        for (size_t l = 0; l < skin.joints.size(); ++l) {
            // Inverse bind, then the joint's global, then the skin's bind correction; prepareRig
            // picks the correction so that joint 0 gives identity in the rest pose.
            const Matrix joint = ModelMath::multiply(
                ModelMath::multiply(skin.inverseBindMatrices[l], pose.globals[size_t(skin.joints[l])]), skin.bindCorrection);
            pose.jointMatrices[s][l] = joint;
            // Normals use the inverse transpose so that non-uniform scale keeps them perpendicular
            // to the surface.
            pose.normalMatrices[s][l] = ModelMath::transpose(ModelMath::invert(joint));
        }
    }
}

void skinMesh(const Rig& rig, const Pose& pose, int meshIndex, Models::Mesh& mesh) {
    if (meshIndex < 0 || size_t(meshIndex) >= rig.meshBindings.size()) return;
    const size_t vertices = mesh.vertexCount > 0 ? size_t(mesh.vertexCount) : 0;
    // Nothing is written unless both position arrays hold vertexCount vertices; a vertexCount of
    // zero or less counts as zero and also returns.
    if (mesh.positions.size() < vertices * 3 || mesh.animPositions.size() < vertices * 3 || vertices == 0) return;
    const MeshBinding binding = rig.meshBindings[size_t(meshIndex)];
    if (binding.skin < 0 && binding.node < 0) return;
    // Normals are written only when both normal arrays are long enough; otherwise only positions
    // move.
    const bool normals = mesh.normals.size() >= vertices * 3 && mesh.animNormals.size() >= vertices * 3;
    const float* position = mesh.positions.data();
    const float* normal = mesh.normals.data();
    float* outPosition = mesh.animPositions.data();
    float* outNormal = mesh.animNormals.data();

    const bool boneData = mesh.boneIds.size() >= vertices * 4 && mesh.boneWeights.size() >= vertices * 4;
    // Skinning needs a valid skin index and four bone ids and four weights a vertex; otherwise
    // control falls through to the rigid node path.
    if (binding.skin >= 0 && size_t(binding.skin) < pose.jointMatrices.size() && boneData) {
        const std::vector<Matrix>& joints = pose.jointMatrices[size_t(binding.skin)];
        const std::vector<Matrix>& normalJoints = pose.normalMatrices[size_t(binding.skin)];
        const size_t jointCount = joints.size();
        for (size_t v = 0; v < vertices; ++v) {
            const uint8_t* bones = &mesh.boneIds[v * 4];
            const float* weights = &mesh.boneWeights[v * 4];
            // Weights are renormalised over the usable influences: ids at or beyond the joint
            // count and weights that are not positive are dropped. Example: 0.6 and 0.2 plus 0.2
            // on an out-of-range id give sum 0.8 and factors 0.75 and 0.25.
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                if (bones[k] < jointCount && weights[k] > 0) sum += weights[k];
            const Vec3 p{position[v * 3], position[v * 3 + 1], position[v * 3 + 2]};
            const Vec3 n = normals ? Vec3{normal[v * 3], normal[v * 3 + 1], normal[v * 3 + 2]} : Vec3{};
            Vec3 movedP = p, movedN = n;
            // A vertex with no usable influence keeps its rest position and normal.
            if (sum > 0) {
                movedP = Vec3{};
                movedN = Vec3{};
                for (int k = 0; k < 4; ++k) {
                    // !(w > 0) also rejects NaN weights, matching the sum above.
                    if (bones[k] >= jointCount || !(weights[k] > 0)) continue;
                    const float w = weights[k] / sum;
                    const Vec3 tp = applyPoint(joints[bones[k]], p);
                    movedP = Vec3{movedP.x + tp.x * w, movedP.y + tp.y * w, movedP.z + tp.z * w};
                    if (normals) {
                        const Vec3 tn = applyLinear(normalJoints[bones[k]], n);
                        movedN = Vec3{movedN.x + tn.x * w, movedN.y + tn.y * w, movedN.z + tn.z * w};
                    }
                }
                // A weighted sum of unit normals is generally shorter than unit length, so it is
                // renormalised.
                movedN = unitIfLong(movedN);
            }
            outPosition[v * 3] = movedP.x, outPosition[v * 3 + 1] = movedP.y, outPosition[v * 3 + 2] = movedP.z;
            // The comma expression is one statement, so all three stores fall under the if.
            if (normals) outNormal[v * 3] = movedN.x, outNormal[v * 3 + 1] = movedN.y, outNormal[v * 3 + 2] = movedN.z;
        }
        return;
    }
    // Rigid path: the whole mesh moves by its node's rest delta.
    if (binding.node < 0 || size_t(binding.node) >= pose.restDeltas.size()) return;
    const Matrix& delta = pose.restDeltas[size_t(binding.node)];
    // One normal matrix serves every vertex, so it is computed once outside the loop.
    const Matrix normalMatrix = ModelMath::transpose(ModelMath::invert(delta));
    for (size_t v = 0; v < vertices; ++v) {
        const Vec3 p = applyPoint(delta, Vec3{position[v * 3], position[v * 3 + 1], position[v * 3 + 2]});
        outPosition[v * 3] = p.x, outPosition[v * 3 + 1] = p.y, outPosition[v * 3 + 2] = p.z;
        if (normals) {
            const Vec3 n = unitIfLong(applyLinear(normalMatrix, Vec3{normal[v * 3], normal[v * 3 + 1], normal[v * 3 + 2]}));
            outNormal[v * 3] = n.x, outNormal[v * 3 + 1] = n.y, outNormal[v * 3 + 2] = n.z;
        }
    }
}

}  // namespace ModelAnim
