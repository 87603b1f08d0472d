/*
 * Builds an animation rig from the joints, poses and animations of an IQM file, reading the raw
 * bytes again with bounds checks of its own. buildRigFromIqmBytes reads header fields at fixed
 * offsets and checks every block it will touch. It turns the joints into rig nodes and one skin
 * with inverse bind matrices. It then decodes each animation's 16-bit frame values, through the
 * per-pose offsets and scales, into linear translation, rotation and scale channels. Animations
 * that fail a check or exceed the key budget are left out and counted for the rig's message; a
 * structural fault, or no clip left, returns a cleared rig rather than null.
 */
#include "models/iqm_clips.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "models/gltf_document.h"
#include "models/iqm_loader.h"
#include "platform/text.h"

namespace ModelAnim {

namespace {

constexpr uint64_t jointSize = 48, poseSize = 88, animationSize = 20;
constexpr uint64_t keyBytesPerJointFrame = 52;  // 10 values and 3 key times

// Divides instead of multiplying, so count × recordSize can never overflow, and an offset at the
// very end leaves room only for zero records: size 1000, offset 904 and recordSize 48 give 96 / 48
// = 2, so a count of 3 fails.
bool recordsFit(uint64_t size, uint32_t offset, uint32_t count, uint64_t recordSize) {
    return offset <= size && (size - offset) / recordSize >= count;
}

struct PoseChannels {
    uint32_t mask = 0;
    float offsets[10] = {};
    float scales[10] = {};
};

std::shared_ptr<Rig> cleared(std::shared_ptr<Rig> rig) {
    clearRigUnreadable(*rig);
    return rig;
}

}  // namespace

void clearRigUnreadable(Rig& rig) {
    clearRigKeepMessage(rig, tr("The model's animations could not be read. It opened without clips."));
}

// Null comes back only for bytes shorter than a header or a file with no animations; every later
// failure returns a rig emptied by cleared. Header fields are read at 16 + 4 × their index in
// IqmLoader::Header, e.g. textCount, the fourth field, at 28.
std::shared_ptr<Rig> buildRigFromIqmBytes(const uint8_t* bytes, size_t sizeIn, Models::Model& model) {
    using IqmLoader::readF32;
    using IqmLoader::readU32;
    if (sizeIn < IqmLoader::headerSize) return nullptr;
    const uint64_t size = sizeIn;
    const uint32_t textCount = readU32(bytes + 28), textOffset = readU32(bytes + 32);
    const uint32_t jointCount = readU32(bytes + 68), jointOffset = readU32(bytes + 72);
    const uint32_t poseCount = readU32(bytes + 76), poseOffset = readU32(bytes + 80);
    const uint32_t animCount = readU32(bytes + 84), animOffset = readU32(bytes + 88);
    const uint32_t frameCount = readU32(bytes + 92), frameChannels = readU32(bytes + 96), frameOffset = readU32(bytes + 100);
    if (animCount == 0) return nullptr;

    auto rig = std::make_shared<Rig>();
    // Poses pair with joints by index, here and in the channel slots below, so the two counts must
    // match.
    if (poseCount != jointCount || jointCount < 1 || jointCount > uint32_t(maxSkinJoints)) return cleared(rig);
    if (!recordsFit(size, jointOffset, jointCount, jointSize) || !recordsFit(size, poseOffset, poseCount, poseSize) ||
        !recordsFit(size, animOffset, animCount, animationSize))
        return cleared(rig);
    if (frameChannels > size || frameCount > size) return cleared(rig);
    const uint64_t frameValues = uint64_t(frameCount) * frameChannels;
    // Frame data takes two bytes a value: with a size of 1000 and a frameOffset of 800, at most
    // 100 values fit; a file with no frame values needs no offset check.
    if (frameValues != 0 && (frameOffset > size || (size - frameOffset) / 2 < frameValues)) return cleared(rig);

    rig->nodes.resize(jointCount);
    for (uint32_t j = 0; j < jointCount; ++j) {
        const uint8_t* at = bytes + jointOffset + uint64_t(j) * jointSize;
        const int32_t parent = int32_t(readU32(at + 4));
        // Every parent index must be below its child's, so the joints run parent-first; a joint
        // naming itself or a later joint drops all clips.
        if (parent >= 0 && uint32_t(parent) >= j) return cleared(rig);
        RigNode& node = rig->nodes[j];
        node.parent = parent < 0 ? -1 : parent;
        node.restTranslation = Vec3{readF32(at + 8), readF32(at + 12), readF32(at + 16)};
        node.restRotation = unitOrSame(Quaternion{readF32(at + 20), readF32(at + 24), readF32(at + 28), readF32(at + 32)});
        node.restScale = Vec3{readF32(at + 36), readF32(at + 40), readF32(at + 44)};
        node.restLocal = composeTrs(node.restTranslation, node.restRotation, node.restScale);
    }
    RigSkin skin;
    const std::vector<Matrix> restGlobals = computeRestGlobals(*rig);
    for (uint32_t j = 0; j < jointCount; ++j) {
        skin.joints.push_back(int(j));
        skin.inverseBindMatrices.push_back(ModelMath::invert(restGlobals[j]));
    }
    rig->skins.push_back(std::move(skin));
    rig->meshBindings.assign(model.meshes.size(), MeshBinding{0, -1});

    std::vector<PoseChannels> poses(poseCount);
    uint64_t maskedChannels = 0;
    for (uint32_t p = 0; p < poseCount; ++p) {
        const uint8_t* at = bytes + poseOffset + uint64_t(p) * poseSize;
        poses[p].mask = readU32(at + 4);
        for (int c = 0; c < 10; ++c) {
            poses[p].offsets[c] = readF32(at + 8 + 4 * c);
            poses[p].scales[c] = readF32(at + 48 + 4 * c);
        }
        // Only the ten low bits count, the channels the frame loop tests; summed over all poses
        // they must not exceed frameChannels, so each frame's reads stay inside its own row.
        maskedChannels += uint64_t(std::popcount(poses[p].mask & 0x3FFu));
    }
    if (maskedChannels > frameChannels) return cleared(rig);

    // One budget for all clips: an animation costs joints × frames × 52 bytes, e.g. 20 joints and
    // 100 frames take 104,000; one that no longer fits is left out, while a later, cheaper one may
    // still be taken.
    uint64_t budget = keyBudgetBytes;
    int leftOut = 0;
    for (uint32_t i = 0; i < animCount && i < uint32_t(maxClips); ++i) {
        const uint8_t* at = bytes + animOffset + uint64_t(i) * animationSize;
        const uint32_t nameOffset = readU32(at), first = readU32(at + 4), frames = readU32(at + 8);
        const float rate = readF32(at + 12);
        const uint64_t cost = uint64_t(poseCount) * frames * keyBytesPerJointFrame;
        if (frames == 0 || uint64_t(first) + frames > frameCount || cost > budget) {
            ++leftOut;
            continue;
        }
        budget -= cost;

        AnimationClip clip;
        clip.name = formatText("Clip %u", i + 1);
        if (nameOffset < textCount && textOffset < size) {
            const uint64_t start = uint64_t(textOffset) + nameOffset;
            const uint64_t end = std::min<uint64_t>(uint64_t(textOffset) + textCount, size);
            if (start < end) {
                const char* text = reinterpret_cast<const char*>(bytes + start);
                const std::string name(text, strnlen(text, size_t(end - start)));
                if (!name.empty()) clip.name = name;
            }
        }
        clip.framesPerSecond = std::isfinite(rate) && rate > 0 ? rate : 30.0f;
        // Keys sit at k / fps, so 31 frames at 30 fps give keys from 0 to 1 second and a duration
        // of 1.
        clip.duration = float(frames - 1) / clip.framesPerSecond;
        std::vector<float> times(frames);
        for (uint32_t k = 0; k < frames; ++k) times[k] = float(k) / clip.framesPerSecond;
        clip.channels.resize(size_t(jointCount) * 3);
        for (uint32_t j = 0; j < jointCount; ++j)
            for (ChannelPath path : {ChannelPath::Translation, ChannelPath::Rotation, ChannelPath::Scale}) {
                AnimationChannel& channel = clip.channels[size_t(j) * 3 + size_t(path)];
                channel.node = int(j);
                channel.path = path;
                channel.interpolation = Interpolation::Linear;
                channel.times = times;
                channel.values.reserve(size_t(frames) * (path == ChannelPath::Rotation ? 4 : 3));
            }

        bool broken = false;
        for (uint32_t f = 0; f < frames && !broken; ++f) {
            // Each frame row holds frameChannels 16-bit values: frameChannels 40, first 10 and f 2
            // start at frameOffset + 2 × 40 × 12 = frameOffset + 960.
            uint64_t valueAt = uint64_t(frameOffset) + 2 * uint64_t(frameChannels) * (uint64_t(first) + f);
            for (uint32_t p = 0; p < poseCount; ++p) {
                for (int c = 0; c < 10; ++c) {
                    float value = poses[p].offsets[c];
                    if (poses[p].mask & (1u << c)) {
                        uint16_t stored = 0;
                        // Little-endian; a read past the end stores zero and marks the clip
                        // broken, but the frame is still filled.
                        if (valueAt + 2 <= size) stored = uint16_t(bytes[valueAt] | bytes[valueAt + 1] << 8);
                        else broken = true;
                        valueAt += 2;
                        value += float(stored) * poses[p].scales[c];
                    }
                    // A non-finite result, e.g. from an infinite scale, drops the whole clip
                    // rather than keeping a bad key.
                    if (!std::isfinite(value)) {
                        value = 0;
                        broken = true;
                    }
                    // Channels 0 to 2 feed translation, 3 to 6 the rotation's four values and 7 to
                    // 9 scale, in that order.
                    const ChannelPath path = c < 3 ? ChannelPath::Translation : c < 7 ? ChannelPath::Rotation : ChannelPath::Scale;
                    clip.channels[size_t(p) * 3 + size_t(path)].values.push_back(value);
                }
            }
        }
        if (broken) {
            ++leftOut;
            continue;
        }
        rig->clips.push_back(std::move(clip));
    }

    if (leftOut > 0) rig->message = rigLoadMessage(rig->clips.empty(), leftOut);
    // With no clip left the rig is cleared like an unreadable file; otherwise prepareRig finishes
    // it against the model.
    if (rig->clips.empty()) return cleared(rig);
    prepareRig(*rig, model);
    return rig;
}

std::shared_ptr<Rig> buildRigFromIqm(const std::string& path, Models::Model& model) {
    std::vector<uint8_t> bytes;
    if (!Gltf::readWholeFile(path, bytes) || bytes.empty()) return nullptr;
    return buildRigFromIqmBytes(bytes.data(), bytes.size(), model);
}

}  // namespace ModelAnim
