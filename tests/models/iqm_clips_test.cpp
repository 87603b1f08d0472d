/*
 * Builds IQM files in memory with ClipFile and passes them to ModelAnim::buildRigFromIqmBytes
 * through build, then checks which rigs and clips come back. ClipFile::bytes writes a 124-byte
 * header and fills in each count and offset word as it appends the text, joint, pose, animation
 * and frame blocks, so each offset is the string's length at that moment. RigTable changes one
 * field of the default file per case and checks the clip count and message each change leaves.
 * ClipFacts and UnmaskedPoseIsConstant read the names, rates and values of clips that load.
 */
#include "models/anim_pose.h"
#include "models/iqm_clips.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "iqm_bytes.h"

namespace {

// The message a rig carries when a file's animations are refused as a whole; in the table such
// rigs also keep no nodes.
const std::string unreadable = "The model's animations could not be read. It opened without clips.";

using namespace IqmBytes;

// One animation record as written: name offset, first frame, frame count and rate, followed by a
// zero flags word.
struct Anim {
    uint32_t nameOffset;  // into the text block "\0walk\0"
    uint32_t first, frames;
    float rate;
};

// Joints with their parents, one pose a joint storing translation x in
// every frame (offset 0, scale 1), the animations, and frame values
// 0, 1, 2, ... (one channel a joint a frame).
struct ClipFile {
    std::vector<int32_t> parents = {-1};
    // By default one clip covers all 24 frames at 24 a second.
    std::vector<Anim> anims = {{1, 0, 24, 24.0f}};
    uint32_t frames = 24;
    uint32_t poses = 0;  // 0: one a joint
    // Pose channel mask; bit 0 alone stores translation x, so each pose takes one frame channel.
    uint32_t mask = 1;

    std::string bytes() const {
        // Header words that no step below sets stay zero.
        std::string b(124, '\0');
        std::memcpy(b.data(), "INTERQUAKEMODEL", 16);
        putU32(b, 16, 2);
        // The length constructor keeps the embedded zeros, which a plain literal would cut at the
        // first one.
        const std::string text("\0walk\0", 6);
        putU32(b, 28, uint32_t(text.size()));
        putU32(b, 32, uint32_t(b.size()));
        b += text;
        putU32(b, 68, uint32_t(parents.size()));
        putU32(b, 72, uint32_t(b.size()));
        for (int32_t parent : parents) {
            appendU32(b, 0);
            appendU32(b, uint32_t(parent));
            // Joint record: name offset 0, the parent, then identity translation, rotation with w
            // last, and unit scale.
            for (float v : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f}) appendF32(b, v);
        }
        const uint32_t poseCount = poses ? poses : uint32_t(parents.size());
        putU32(b, 76, poseCount);
        putU32(b, 80, uint32_t(b.size()));
        for (uint32_t p = 0; p < poseCount; ++p) {
            appendU32(b, 0);
            appendU32(b, mask);
            for (int c = 0; c < 10; ++c) appendF32(b, c == 6 ? 1.0f : 0.0f);  // offsets: identity rotation
            for (int c = 0; c < 10; ++c) appendF32(b, 1.0f);
        }
        putU32(b, 84, uint32_t(anims.size()));
        putU32(b, 88, uint32_t(b.size()));
        for (const Anim& a : anims) {
            appendU32(b, a.nameOffset);
            appendU32(b, a.first);
            appendU32(b, a.frames);
            appendF32(b, a.rate);
            appendU32(b, 0);
        }
        // With mask 0 no channels are stored, so the frame block is empty and every pose value
        // comes from its offsets.
        const uint32_t channels = mask ? poseCount : 0;
        putU32(b, 92, frames);
        putU32(b, 96, channels);
        putU32(b, 100, uint32_t(b.size()));
        // Each stored value is a little-endian 16-bit running index, so with one channel, frame k
        // stores k.
        for (uint32_t i = 0; i < frames * channels; ++i) b += std::string{char(i & 0xFF), char(i >> 8)};
        return b;
    }
};

// meshes sets how many mesh bindings the rig gets.
std::shared_ptr<ModelAnim::Rig> build(const std::string& bytes, int meshes = 1) {
    Models::Model model;
    model.meshes.resize(size_t(meshes));
    return ModelAnim::buildRigFromIqmBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), model);
}

TEST(IqmClips, RigTable) {
    struct Case {
        const char* name;
        ClipFile file;
        bool rig;                 // false: no rig at all
        size_t clips;
        std::string message;
    };
    ClipFile joints256, joints257, selfParent, poseMismatch, noAnims, badRate, unnamedSecond, tooManyChannels, overrun;
    joints256.parents.assign(256, -1);
    joints257.parents.assign(257, -1);
    selfParent.parents = {-1, 1};
    poseMismatch.poses = 2;
    noAnims.anims.clear();
    // Zero, negative and NaN rates each still load.
    badRate.anims = {{1, 0, 24, 0.0f}, {1, 0, 24, -5.0f}, {1, 0, 24, NAN}};
    // Offset 0 is the block's leading zero and 99 lies past the six-byte block; all three clips
    // still load, with generated names.
    unnamedSecond.anims = {{1, 0, 12, 24.0f}, {0, 12, 12, 24.0f}, {99, 0, 1, 24.0f}};
    tooManyChannels.mask = 3;  // two stored channels, one a frame in the file
    // The second clip needs frames 20 through 24 of a 24-frame file (20 + 5 = 25), so only it is
    // dropped and counted.
    overrun.anims = {{1, 0, 24, 24.0f}, {1, 20, 5, 24.0f}};
    const std::vector<Case> cases = {
        {"one joint, one clip", ClipFile{}, true, 1, ""},
        {"256 joints", joints256, true, 1, ""},
        {"257 joints", joints257, true, 0, unreadable},
        {"self-parent", selfParent, true, 0, unreadable},
        {"poses differ from joints", poseMismatch, true, 0, unreadable},
        {"no animations", noAnims, false, 0, ""},
        {"frame rates fall back", badRate, true, 3, ""},
        {"unnamed clips", unnamedSecond, true, 3, ""},
        {"masks beyond the frame channels", tooManyChannels, true, 0, unreadable},
        {"frames past the last one left out", overrun, true, 1, "Animations left out because they could not be read: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rig = build(c.file.bytes());
        ASSERT_EQ(rig != nullptr, c.rig);
        if (!rig) continue;
        EXPECT_EQ(rig->clips.size(), c.clips);
        EXPECT_EQ(rig->message, c.message);
        if (c.clips == 0) {
            EXPECT_TRUE(rig->nodes.empty());
        }
    }
    // A file one byte short of the header gives no rig at all.
    EXPECT_EQ(build(ClipFile{}.bytes().substr(0, 123)), nullptr);
}

TEST(IqmClips, ClipFacts) {
    ClipFile file;
    file.anims = {{1, 0, 24, 24.0f}, {0, 0, 12, -5.0f}, {99, 0, 2, 24.0f}};
    const auto rig = build(file.bytes(), 2);
    ASSERT_EQ(rig->clips.size(), 3u);
    EXPECT_EQ(rig->clips[0].name, "walk");
    // Duration is (frames - 1) / rate: 23 / 24.
    EXPECT_FLOAT_EQ(rig->clips[0].duration, 23.0f / 24.0f);
    EXPECT_EQ(rig->clips[1].name, "Clip 2");
    // The rate of -5 falls back to 30.
    EXPECT_FLOAT_EQ(rig->clips[1].framesPerSecond, 30.0f);
    EXPECT_EQ(rig->clips[2].name, "Clip 3");
    ASSERT_EQ(rig->clips[0].channels.size(), 3u);
    const auto& translation = rig->clips[0].channels[0];
    EXPECT_EQ(translation.values.size(), 24u * 3);
    EXPECT_FLOAT_EQ(translation.values[3], 1.0f);  // frame 1's stored x
    EXPECT_EQ(rig->meshBindings.size(), 2u);
    EXPECT_EQ(rig->meshBindings[1].skin, 0);
    EXPECT_EQ(rig->meshBindings[1].node, -1);
}

TEST(IqmClips, UnmaskedPoseIsConstant) {
    ClipFile file;
    file.mask = 0;
    const auto rig = build(file.bytes());
    ASSERT_EQ(rig->clips.size(), 1u);
    const auto& rotation = rig->clips[0].channels[1];
    // With mask 0, rotation w comes from pose offset 6 (1.0) in all 24 frames.
    for (size_t k = 0; k < 24; ++k) EXPECT_EQ(rotation.values[k * 4 + 3], 1.0f);
}

}  // namespace
