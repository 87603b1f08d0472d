/*
 * Carries out the clip bar's rules on a Playback and turns its state into at most one PoseRequest
 * per frame, which poseModel then applies to the model's meshes. Actions and playing set
 * poseDirty, updateAnimation clears it when it grants a request, and posed records how long the
 * pose took, so that slow poses throttle the next one.
 */
#include "app/view/clip_playback.h"

#include "doc/document.h"

#include <algorithm>
#include <cmath>

namespace ClipPlayback {

namespace {

// Poses slower than this, 8 ms, make posed delay the next one.
constexpr double slowPoseSeconds = 0.008;

}  // namespace

const ModelAnim::Rig* playableRig(const Document& document) {
    if (!document.model) return nullptr;
    const ModelAnim::Rig* rig = document.modelInfo.rig.get();
    return rig && !rig->clips.empty() ? rig : nullptr;
}

void clampClipIndex(Playback& playback, const ModelAnim::Rig& rig) {
    if (playback.clipIndex < 0 || size_t(playback.clipIndex) >= rig.clips.size()) playback.clipIndex = 0;
}

void chooseClip(Playback& playback, int clip) {
    playback.clipIndex = clip;
    playback.clipTime = 0.0f;
    playback.clipActive = true;
    playback.poseDirty = true;
}

void togglePlay(Playback& playback) {
    playback.playing = !playback.playing;
    // Stopping marks the pose dirty so that the model is posed again at the time where it stopped.
    if (!playback.playing) playback.poseDirty = true;
}

void rest(Playback& playback) {
    playback.playing = false;
    playback.clipActive = false;
    playback.clipTime = 0.0f;
    playback.poseDirty = true;
}

float scrubEnd(const ModelAnim::AnimationClip& clip) { return std::max(clip.duration, 0.001f); }

void scrub(Playback& playback, const ModelAnim::AnimationClip& clip, float time) {
    // A NaN or infinite time becomes 0. On a 2 s clip, 5 s scrubs to 2 and -1 scrubs to 0.
    playback.clipTime = std::clamp(std::isfinite(time) ? time : 0.0f, 0.0f, scrubEnd(clip));
    playback.clipActive = true;
    playback.poseDirty = true;
}

void holdScrub(Playback& playback) { playback.playing = false; }

void setSpeed(Playback& playback, float speed) {
    playback.clipSpeed = std::clamp(std::isfinite(speed) ? speed : 1.0f, 0.1f, 3.0f);
}

PoseRequest updateAnimation(Playback& playback, const Document& document, float frameSeconds, double now,
                            bool sheetRunning) {
    // A changed generation means a new model: playback goes back to rest, and a rest pose is
    // requested only if a clip was being shown.
    if (playback.poseGeneration != document.generation) {
        playback.poseGeneration = document.generation;
        playback.poseDirty = playback.clipActive;
        playback.clipIndex = 0;
        playback.clipTime = 0.0f;
        playback.playing = false;
        playback.clipActive = false;
    }
    playback.advancing = false;
    const ModelAnim::Rig* rig = playableRig(document);
    if (!rig) return {};
    clampClipIndex(playback, *rig);
    // While a sheet renders, the clip index is still clamped, but time does not advance and no
    // pose is requested.
    if (sheetRunning) return {};
    if (playback.playing) {
        const float duration = rig->clips[size_t(playback.clipIndex)].duration;
        playback.advancing = true;
        const float advanced = playback.clipTime + frameSeconds * playback.clipSpeed;
        // At duration 2 s, time 1.9 and a 0.2 s step at speed 1 give fmod(2.1, 2) = 0.1. A
        // zero-length clip stays at 0.
        playback.clipTime = duration > 0.0f ? std::fmod(advanced, duration) : 0.0f;
        // The negated comparison also catches NaN, which fails every comparison.
        if (!(playback.clipTime >= 0.0f)) playback.clipTime = 0.0f;
        playback.clipActive = true;
        playback.poseDirty = true;
    }
    // While throttled, poseDirty stays set, so the pose is made once nextPoseTime passes.
    if (!playback.poseDirty || now < playback.nextPoseTime) return {};
    playback.poseDirty = false;
    return {true, playback.clipActive ? playback.clipIndex : -1, playback.clipTime};
}

void posed(Playback& playback, double start, double end) {
    ++playback.poseCount;
    const double took = end - start;
    // A pose taking 20 ms from start 100.0 blocks poses until 100.04. A fast pose clears the delay
    // with 0.
    playback.nextPoseTime = took > slowPoseSeconds ? start + 2.0 * took : 0.0;
}

bool meshPosable(const ModelAnim::Rig& rig, const Models::Mesh& mesh, size_t meshIndex) {
    if (meshIndex >= rig.meshBindings.size()) return false;
    const ModelAnim::MeshBinding binding = rig.meshBindings[meshIndex];
    if (binding.skin < 0 && binding.node < 0) return false;
    if (mesh.vertexCount < 1) return false;
    const size_t floats = size_t(mesh.vertexCount) * 3;
    return mesh.positions.size() >= floats && mesh.animPositions.size() >= floats;
}

void poseModel(ModelAnim::Pose& pose, const ModelAnim::Rig& rig, Models::Model& model, int clip, float time) {
    // The rig is posed once for the clip, and each posable mesh is then skinned from that shared
    // pose.
    if (clip >= 0) ModelAnim::poseRig(rig, clip, time, pose);
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        Models::Mesh& mesh = model.meshes[i];
        if (!meshPosable(rig, mesh, i)) continue;
        if (clip >= 0) {
            ModelAnim::skinMesh(rig, pose, int(i), mesh);
            continue;
        }
        const size_t floats = size_t(mesh.vertexCount) * 3;
        std::copy_n(mesh.positions.data(), floats, mesh.animPositions.data());
        // Normals are copied only when both arrays are long enough; meshPosable already checked
        // the positions.
        if (mesh.normals.size() >= floats && mesh.animNormals.size() >= floats)
            std::copy_n(mesh.normals.data(), floats, mesh.animNormals.data());
    }
}

}  // namespace ClipPlayback
