/*
 * Builds the animation rig of a glTF document in four passes. Nodes are reordered breadth-first
 * from the roots so every parent comes before its children. Skins are remapped to that order with
 * their inverse bind matrices. One binding is made per triangle primitive of each mesh-carrying
 * node, in the loader's mesh order. Each animation's channels are read through readSampler into a
 * clip. One key budget is shared by all clips, a clip with any unreadable channel is dropped
 * whole, and a broken hierarchy or skin yields a cleared rig that only carries a message.
 */
#include "models/gltf_rig.h"

#include <algorithm>
#include <cmath>

#include "models/gltf_accessors.h"
#include "platform/text.h"

namespace ModelAnim {

namespace {

// An accessor with neither a view nor a sparse block has nothing to unpack; validate leaves
// unreadable animation-only accessors in exactly this state.
bool hasStorage(const Gltf::Accessor& accessor) { return accessor.view >= 0 || accessor.isSparse; }

// A node matrix wins over the TRS fields and is decomposed, so channels can replace one part of
// it; otherwise the rotation is passed through unitOrSame before the local matrix is composed.
RigNode rigNodeOf(const Gltf::Node& node) {
    RigNode out;
    if (node.hasMatrix) {
        out.restLocal = ModelMath::fromColumnMajor(node.matrix.data());
        ModelMath::decompose(out.restLocal, out.restTranslation, out.restRotation, out.restScale);
        return out;
    }
    out.restTranslation = Vec3{node.translation[0], node.translation[1], node.translation[2]};
    out.restRotation = unitOrSame(Quaternion{node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]});
    out.restScale = Vec3{node.scale[0], node.scale[1], node.scale[2]};
    out.restLocal = composeTrs(out.restTranslation, out.restRotation, out.restScale);
    return out;
}

// Hands back the same rig rather than null, so the caller still receives the message.
std::shared_ptr<Rig> clearedWith(std::shared_ptr<Rig> rig, const char* message) {
    clearRigKeepMessage(*rig, tr(message));
    return rig;
}

}  // namespace

bool readSampler(const Gltf::Document& doc, const Gltf::Animation& animation, const Gltf::AnimationChannel& channel,
                 int rigNode, uint64_t& budget, AnimationChannel& out) {
    if (channel.sampler < 0 || size_t(channel.sampler) >= animation.samplers.size()) return false;
    const Gltf::AnimationSampler& sampler = animation.samplers[size_t(channel.sampler)];
    if (sampler.input < 0 || sampler.output < 0) return false;
    const Gltf::Accessor& input = doc.accessors[size_t(sampler.input)];
    const Gltf::Accessor& output = doc.accessors[size_t(sampler.output)];
    if (input.componentType != Gltf::F32 || input.type != Gltf::ElementType::Scalar || input.count < 1 ||
        !hasStorage(input) || !hasStorage(output))
        return false;

    ChannelPath path;
    int components;
    if (channel.path == "translation") path = ChannelPath::Translation, components = 3;
    else if (channel.path == "rotation") path = ChannelPath::Rotation, components = 4;
    else if (channel.path == "scale") path = ChannelPath::Scale, components = 3;
    else return false;
    if (Gltf::componentCount(output.type) != components) return false;

    Interpolation interpolation;
    int groups;
    if (sampler.interpolation == "LINEAR") interpolation = Interpolation::Linear, groups = 1;
    else if (sampler.interpolation == "STEP") interpolation = Interpolation::Step, groups = 1;
    else if (sampler.interpolation == "CUBICSPLINE") interpolation = Interpolation::CubicSpline, groups = 3;
    else return false;
    // CUBICSPLINE stores an in-tangent, a value and an out-tangent per key, so 10 key times need
    // 30 outputs; LINEAR and STEP need exactly 10.
    if (output.count != input.count * uint64_t(groups)) return false;

    // Four bytes per float, times plus values: 10 LINEAR rotation keys cost (10 + 4 * 10) * 4 =
    // 200 bytes.
    const uint64_t cost = (input.count + uint64_t(components) * output.count) * 4;
    if (cost > budget) return false;
    budget -= cost;

    out.times.resize(size_t(input.count));
    out.values.resize(size_t(output.count) * size_t(components));
    if (Gltf::unpackFloats(doc, input, out.times.data(), out.times.size()) != out.times.size()) return false;
    if (Gltf::unpackFloats(doc, output, out.values.data(), out.values.size()) != out.values.size()) return false;
    for (float v : out.values)
        if (!std::isfinite(v)) return false;
    // Equal neighbouring times pass; only a decrease refuses the channel.
    for (size_t k = 0; k < out.times.size(); ++k) {
        if (!std::isfinite(out.times[k])) return false;
        if (k > 0 && out.times[k] < out.times[k - 1]) return false;
    }
    // times[0] exists because input.count was checked to be at least 1.
    if (out.times[0] < 0) return false;
    out.node = rigNode;
    out.path = path;
    out.interpolation = interpolation;
    return true;
}

std::shared_ptr<Rig> buildRigFromGltf(const Gltf::Document& doc, Models::Model& model) {
    // Null only here; every later outcome returns a rig, possibly without clips.
    if (doc.animations.empty()) return nullptr;
    auto rig = std::make_shared<Rig>();

    // Breadth-first from the roots. Nothing is marked visited: a node listed
    // twice shows the hierarchy is no tree; the list stops growing past the
    // node count so a diamond-shaped graph cannot blow up.
    const size_t nodeCount = doc.nodes.size();
    // Seeded with every parentless node, in file order.
    std::vector<int> order;
    for (size_t n = 0; n < nodeCount; ++n)
        if (doc.nodes[n].parent < 0) order.push_back(int(n));
    for (size_t i = 0; i < order.size() && order.size() <= nodeCount; ++i)
        for (int child : doc.nodes[size_t(order[i])].children) {
            order.push_back(child);
            if (order.size() > nodeCount) break;
        }
    // Too few entries means some node is unreachable from the roots; too many means a node was
    // listed more than once.
    if (order.size() != nodeCount) return clearedWith(rig, "The model's node tree is not a tree. It opened without clips.");

    std::vector<int> rigIndex(nodeCount, -1);
    for (size_t i = 0; i < order.size(); ++i) {
        // Catches a node reached twice when the total still matched, because another node was
        // never reached.
        if (rigIndex[size_t(order[i])] >= 0)
            return clearedWith(rig, "The model's node tree is not a tree. It opened without clips.");
        rigIndex[size_t(order[i])] = int(i);
    }
    rig->nodes.resize(nodeCount);
    for (size_t i = 0; i < order.size(); ++i) {
        const Gltf::Node& node = doc.nodes[size_t(order[i])];
        rig->nodes[i] = rigNodeOf(node);
        rig->nodes[i].parent = node.parent < 0 ? -1 : rigIndex[size_t(node.parent)];
        // A parent at or after its child's position means the parent fields disagree with the
        // children lists; later code relies on parents preceding children.
        if (rig->nodes[i].parent >= int(i))
            return clearedWith(rig, "The model's node tree is not a tree. It opened without clips.");
    }

    // Sized like doc.skins so a node's skin index still applies; a skin without joints stays empty
    // and can bind no mesh.
    rig->skins.resize(doc.skins.size());
    for (size_t s = 0; s < doc.skins.size(); ++s) {
        const Gltf::Skin& skin = doc.skins[s];
        if (skin.joints.empty()) continue;
        if (skin.joints.size() > size_t(maxSkinJoints))
            return clearedWith(rig, "The model has more than 256 bones in a skin. It opened without clips.");
        RigSkin& out = rig->skins[s];
        for (int joint : skin.joints) out.joints.push_back(rigIndex[size_t(joint)]);
        out.inverseBindMatrices.assign(skin.joints.size(), ModelMath::identity());
        if (skin.inverseBindMatrices < 0) continue;
        const Gltf::Accessor& accessor = doc.accessors[size_t(skin.inverseBindMatrices)];
        std::vector<float> floats;
        // At least one matrix per joint; the whole accessor is unpacked, but only the first
        // joints.size() matrices are used.
        bool read = accessor.type == Gltf::ElementType::Mat4 && accessor.count >= skin.joints.size() && hasStorage(accessor);
        if (read) {
            floats.resize(size_t(accessor.count) * 16);
            read = Gltf::unpackFloats(doc, accessor, floats.data(), floats.size()) == floats.size();
        }
        if (!read) return clearedWith(rig, "The model's skin data could not be read. It opened without clips.");
        for (size_t j = 0; j < skin.joints.size(); ++j) out.inverseBindMatrices[j] = ModelMath::fromColumnMajor(&floats[j * 16]);
    }

    // Walks nodes in file order like the loader, so the binding count so far is the index of the
    // model mesh made from this primitive.
    for (size_t n = 0; n < nodeCount; ++n) {
        const Gltf::Node& node = doc.nodes[n];
        if (node.mesh < 0) continue;
        for (const Gltf::Primitive& primitive : doc.meshes[size_t(node.mesh)].primitives) {
            if (primitive.mode != Gltf::Triangles) continue;
            MeshBinding binding{-1, rigIndex[n]};
            const size_t position = rig->meshBindings.size();
            // The binding becomes skinned only when the loaded mesh has both bone ids and weights
            // and the skin has joints; otherwise it stays at -1 and the mesh simply follows its
            // node.
            if (node.skin >= 0 && position < model.meshes.size() && !model.meshes[position].boneIds.empty() &&
                !model.meshes[position].boneWeights.empty() && !rig->skins[size_t(node.skin)].joints.empty())
                binding.skin = node.skin;
            rig->meshBindings.push_back(binding);
        }
    }

    uint64_t budget = keyBudgetBytes;
    int leftOut = 0;
    bool morphOnly = false;
    for (size_t a = 0; a < doc.animations.size(); ++a) {
        // Animations past maxClips are counted as left out rather than read.
        if (rig->clips.size() >= size_t(maxClips)) {
            ++leftOut;
            continue;
        }
        const Gltf::Animation& animation = doc.animations[a];
        AnimationClip clip;
        // Unnamed animations get 1-based names: the third becomes "Clip 3".
        clip.name = animation.name.empty() ? formatText("Clip %zu", a + 1) : animation.name;
        bool morphs = false, refused = false;
        for (const Gltf::AnimationChannel& channel : animation.channels) {
            // Morph weight channels are never read; an animation made only of them sets morphOnly
            // instead of counting as left out.
            if (channel.path == "weights") {
                morphs = true;
                continue;
            }
            // A channel without a target node is skipped, not a reason to refuse the clip.
            if (channel.node < 0) continue;
            AnimationChannel read;
            if (!readSampler(doc, animation, channel, rigIndex[size_t(channel.node)], budget, read)) {
                refused = true;
                break;
            }
            // The clip lasts until the latest last key of any of its channels.
            clip.duration = std::max(clip.duration, read.times.back());
            clip.channels.push_back(std::move(read));
        }
        if (refused) ++leftOut;
        else if (!clip.channels.empty()) rig->clips.push_back(std::move(clip));
        else if (morphs) morphOnly = true;
        else ++leftOut;
    }

    // The left-out warning takes precedence over the morph-only note.
    if (leftOut > 0) rig->message = rigLoadMessage(rig->clips.empty(), leftOut);
    else if (morphOnly) rig->message = tr("Animations that only change morph targets do not play in the preview.");
    // Without clips the rig is cleared but keeps its message, and prepareRig is not called.
    if (rig->clips.empty()) {
        clearRigKeepMessage(*rig, rig->message);
        return rig;
    }
    prepareRig(*rig, model);
    return rig;
}

}  // namespace ModelAnim
