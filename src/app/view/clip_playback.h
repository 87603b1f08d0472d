// Playing the open model's animation clips in the 3D view: which clip, where
// in it and how fast, and when the model must be posed again. The rules run
// without a window: the view draws the clip bar over them, poses through
// poseModel and uploads the animated arrays it changed. One Pose is reused
// and posing writes only the meshes' animated arrays, so a playing frame
// allocates nothing.
#pragma once

#include <cstdint>

#include "models/anim_pose.h"
#include "models/anim_rig.h"

struct AppState;
struct Document;

namespace ClipPlayback {

struct Playback {
    int clipIndex = 0;
    float clipTime = 0.0f;  // seconds
    float clipSpeed = 1.0f;
    bool playing = false;
    bool clipActive = false;  // false: the model shows the pose it opened in
    bool advancing = false;   // playback moved the model this frame
    bool poseDirty = false;
    double nextPoseTime = 0.0;  // clock seconds before which no pose is made
    int32_t poseGeneration = -1;
    int64_t poseCount = 0;  // raised by each pose: the picture is then stale
    ModelAnim::Pose pose;
};

// The open model's rig when it has at least one clip; null otherwise.
const ModelAnim::Rig* playableRig(const Document& document);

// A clip index past the clip count goes back to 0.
void clampClipIndex(Playback& playback, const ModelAnim::Rig& rig);

// The clip bar's actions.
void chooseClip(Playback& playback, int clip);
void togglePlay(Playback& playback);  // stopping poses once more
void rest(Playback& playback);        // back to the pose the model opened in
// The scrub slider moved to `time` (clamped to the clip).
void scrub(Playback& playback, const ModelAnim::AnimationClip& clip, float time);
// Playback stops while the scrub slider is held.
void holdScrub(Playback& playback);
void setSpeed(Playback& playback, float speed);  // 0.1..3

// The scrub slider's end: the clip's duration, at least 0.001 s.
float scrubEnd(const ModelAnim::AnimationClip& clip);

// The pose the frame has to make: `clip` -1 is the rest pose.
struct PoseRequest {
    bool due = false;
    int clip = -1;
    float time = 0.0f;
};

// Once per visible frame: a new document goes back to the rest pose,
// playing advances the time (wrapped into the clip), and a pending pose is
// asked for unless the last one was slow and its pause (twice its time) has
// not passed. `sheetRunning` holds everything still while a direction sheet
// renders. The request clears the pending flag; posed() must follow it.
PoseRequest updateAnimation(Playback& playback, const Document& document, float frameSeconds, double now,
                            bool sheetRunning);

// Records a pose made from `start` to `end` (clock seconds): the picture is
// stale, and a pose slower than 8 ms delays the next one by twice its time.
void posed(Playback& playback, double start, double end);

// True when posing moves the mesh: bound to a skin or a node, with
// positions, animated positions and at least one vertex.
bool meshPosable(const ModelAnim::Rig& rig, const Models::Mesh& mesh, size_t meshIndex);

// The CPU half of posing: every posable mesh's animated arrays get the rest
// pose (clip < 0: copies of the positions and normals) or the clip's pose
// at `time`.
void poseModel(ModelAnim::Pose& pose, const ModelAnim::Rig& rig, Models::Model& model, int clip, float time);

}  // namespace ClipPlayback
