/*
 * Checks the clip playback rules on a Playback value: the clip bar actions, how updateAnimation
 * advances and wraps clip time and decides when a pose is due, the wait after slow poses, posing a
 * bound mesh, and that a playing frame allocates nothing. The helpers build an AppState whose
 * one-triangle model is bound to node 0 of a rig, with one translation clip per requested
 * duration. The frame tests call updateAnimation with a frame length and a clock time. When it
 * returns a due request, they call poseModel and then posed with the pose's start and end times.
 * Setting poseGeneration to the document's generation marks the document as already seen, so the
 * new-document rule stays out of the way.
 */
#include "app/state/app_state.h"
#include "app/view/clip_playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "support/allocation_counter.h"

namespace {

using ClipPlayback::Playback;

// One clip per duration, each moving node 0 from x = 0 to x = 1 over it.
std::shared_ptr<ModelAnim::Rig> rigWithClips(const std::vector<float>& durations) {
    // The rig has a single node, which every clip moves.
    auto rig = std::make_shared<ModelAnim::Rig>();
    rig->nodes.resize(1);
    // There is one binding entry only, which is why the posing test can find a mesh index (1) with
    // no binding.
    rig->meshBindings.push_back({-1, 0});
    for (const float duration : durations) {
        ModelAnim::AnimationClip clip;
        clip.name = "Clip";
        clip.duration = duration;
        ModelAnim::AnimationChannel move;
        move.node = 0;
        move.path = ModelAnim::ChannelPath::Translation;
        // There are two keys per clip. At time 0 the node sits at (0,0,0) and at the clip's end at
        // (1,0,0). So halfway through a 1 s clip it is at x = 0.5.
        move.times = {0.0f, duration};
        move.values = {0, 0, 0, 1, 0, 0};
        clip.channels.push_back(move);
        rig->clips.push_back(clip);
    }
    return rig;
}

// A model of one triangle bound to node 0, with its rig's clips.
AppState stateWithClips(const std::vector<float>& durations) {
    AppState state;
    auto model = std::make_shared<Models::Model>();
    Models::Mesh mesh;
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    mesh.positions.assign({0, 0, 0, 1, 0, 0, 0, 1, 0});
    mesh.normals.assign({0, 0, 1, 0, 0, 1, 0, 0, 1});
    model->meshes.push_back(std::move(mesh));
    auto rig = rigWithClips(durations);
    // The rig is prepared against the model before either is placed in the document.
    ModelAnim::prepareRig(*rig, *model);
    state.document.model = model;
    state.document.modelLoaded = true;
    state.document.modelInfo.rig = rig;
    return state;
}

// Each case copies its before state, applies one action with a 2 s clip, and checks six Playback
// fields. A case name states the rule; the expected fields show its side effects, such as which
// actions set poseDirty.
TEST(ClipPlayback, ClipBarActionsTable) {
    ModelAnim::AnimationClip clip;
    clip.duration = 2.0f;
    struct Case {
        const char* name;
        void (*act)(Playback&, const ModelAnim::AnimationClip&);
        Playback before;
        int clipIndex;
        float clipTime;
        bool playing, clipActive, poseDirty;
        float speed;
    };
    // This shared starting point is playing at 1.5 s on an active clip, so the cases show what
    // each action keeps or resets.
    Playback playing;
    playing.playing = true;
    playing.clipTime = 1.5f;
    playing.clipActive = true;
    const Case cases[] = {
        {"choosing clip 1 starts it at 0", [](Playback& p, const auto&) { ClipPlayback::chooseClip(p, 1); }, playing, 1,
         0.0f, true, true, true, 1.0f},
        {"pausing poses once more", [](Playback& p, const auto&) { ClipPlayback::togglePlay(p); }, playing, 0, 1.5f,
         false, true, true, 1.0f},
        {"playing asks for no pose by itself", [](Playback& p, const auto&) { ClipPlayback::togglePlay(p); }, Playback{},
         0, 0.0f, true, false, false, 1.0f},
        {"Rest goes back to the opening pose", [](Playback& p, const auto&) { ClipPlayback::rest(p); }, playing, 0, 0.0f,
         false, false, true, 1.0f},
        {"scrubbing past the end holds at the end",
         [](Playback& p, const auto& c) { ClipPlayback::scrub(p, c, 9.0f); }, Playback{}, 0, 2.0f, false, true, true,
         1.0f},
        {"scrubbing before the start holds at 0",
         [](Playback& p, const auto& c) { ClipPlayback::scrub(p, c, -1.0f); }, Playback{}, 0, 0.0f, false, true, true,
         1.0f},
        {"holding the scrub slider stops playback", [](Playback& p, const auto&) { ClipPlayback::holdScrub(p); },
         playing, 0, 1.5f, false, true, false, 1.0f},
        {"speed above 3 holds at 3", [](Playback& p, const auto&) { ClipPlayback::setSpeed(p, 5.0f); }, Playback{}, 0,
         0.0f, false, false, false, 3.0f},
        {"speed below 0.1 holds at 0.1", [](Playback& p, const auto&) { ClipPlayback::setSpeed(p, 0.0f); }, Playback{},
         0, 0.0f, false, false, false, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = c.before;
        // The lambdas receive the 2 s clip, so scrubbing to 9 clamps to 2.0 and scrubbing to -1
        // clamps to 0.0.
        c.act(p, clip);
        EXPECT_EQ(p.clipIndex, c.clipIndex);
        EXPECT_FLOAT_EQ(p.clipTime, c.clipTime);
        EXPECT_EQ(p.playing, c.playing);
        EXPECT_EQ(p.clipActive, c.clipActive);
        EXPECT_EQ(p.poseDirty, c.poseDirty);
        EXPECT_FLOAT_EQ(p.clipSpeed, c.speed);
    }
    // A clip left at its defaults still gives the scrub slider a positive end (0.001). A 2 s clip
    // ends at its own duration.
    ModelAnim::AnimationClip still;
    EXPECT_FLOAT_EQ(ClipPlayback::scrubEnd(still), 0.001f);
    EXPECT_FLOAT_EQ(ClipPlayback::scrubEnd(clip), 2.0f);
}

// The new time is the old time plus frameSeconds times speed, kept inside the clip. For example,
// 0.5 + 2 × 0.25 = 1.0. In the wrap case, 0.9 + 0.2 = 1.1 on a 1 s clip becomes 0.1. A clip of no
// length stays at 0.
TEST(ClipPlayback, PlayingAdvancesAndWrapsTable) {
    struct Case {
        const char* name;
        float duration;
        float time, speed, frameSeconds;
        float expected;
    };
    const Case cases[] = {
        {"one frame on", 2.0f, 0.5f, 1.0f, 0.25f, 0.75f},
        {"twice as fast", 2.0f, 0.5f, 2.0f, 0.25f, 1.0f},
        {"past the end wraps to the start", 1.0f, 0.9f, 1.0f, 0.2f, 0.1f},
        {"a clip of no length stays at 0", 0.0f, 0.0f, 1.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppState state = stateWithClips({c.duration});
        Playback p;
        // Matching the generation means the document counts as seen, so only the playing rule
        // acts.
        p.poseGeneration = state.document.generation;
        p.playing = true;
        p.clipTime = c.time;
        p.clipSpeed = c.speed;
        // The clock value 10.0 is far from any throttling deadline, so every case is due.
        const ClipPlayback::PoseRequest request = ClipPlayback::updateAnimation(p, state.document, c.frameSeconds, 10.0, false);
        EXPECT_NEAR(p.clipTime, c.expected, 1e-5);
        EXPECT_TRUE(p.advancing);
        EXPECT_TRUE(request.due);
        EXPECT_EQ(request.clip, 0);
        // The due request carries the time just advanced to, not the time before the step.
        EXPECT_FLOAT_EQ(request.time, p.clipTime);
    }
}

// Each case runs one 0.1 s frame. A case may make the document look new, or hold playback with a
// running direction sheet. It then checks whether a pose is due, which clip it poses (-1 being the
// opening pose), and the resulting play state.
TEST(ClipPlayback, FrameRulesTable) {
    struct Case {
        const char* name;
        std::vector<float> durations;  // empty: the model has no clips
        Playback before;
        bool sheetRunning;
        bool newDocument;
        bool due;
        int clip;
        bool playing;
        int clipIndex;
    };
    Playback activePlaying;
    activePlaying.playing = true;
    activePlaying.clipActive = true;
    activePlaying.clipIndex = 1;
    activePlaying.clipTime = 0.5f;
    // This index 7 points beyond a one-clip rig, with a pose already requested.
    Playback beyond;
    beyond.clipIndex = 7;
    beyond.clipActive = true;
    beyond.poseDirty = true;
    Playback paused;
    paused.clipActive = true;
    const Case cases[] = {
        {"a new document poses the opening pose and stops", {1, 1}, activePlaying, false, true, true, -1, false, 0},
        {"a new document after the opening pose poses nothing", {1}, Playback{}, false, true, false, -1, false, 0},
        {"a clip index beyond the clips becomes 0", {1}, beyond, false, false, true, 0, false, 0},
        {"a running direction sheet holds playback", {1, 1}, activePlaying, true, false, false, -1, true, 1},
        {"without clips nothing moves", {}, activePlaying, false, false, false, -1, true, 1},
        {"paused and posed: nothing to do", {1}, paused, false, false, false, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = c.durations.empty() ? AppState{} : stateWithClips(c.durations);
        Playback p = c.before;
        // One generation behind makes updateAnimation treat the document as newly loaded.
        p.poseGeneration = c.newDocument ? state.document.generation - 1 : state.document.generation;
        const ClipPlayback::PoseRequest request = ClipPlayback::updateAnimation(p, state.document, 0.1f, 10.0, c.sheetRunning);
        EXPECT_EQ(request.due, c.due);
        if (request.due) EXPECT_EQ(request.clip, c.clip);
        EXPECT_EQ(p.playing, c.playing);
        EXPECT_EQ(p.clipIndex, c.clipIndex);
        // Each case must hold this: a due pose never leaves poseDirty set at the same time.
        EXPECT_FALSE(p.poseDirty && request.due);
    }
}

// posed records how long a pose took and delays the next one. A pose from 1.000 to 1.020 takes 20
// ms, so the next may start 40 ms after the first began, at 1.040. Until then the request stays
// pending in poseDirty.
TEST(ClipPlayback, SlowPosesAreThrottledToHalfTheFrames) {
    const AppState state = stateWithClips({1.0f});
    Playback p;
    p.poseGeneration = state.document.generation;
    p.playing = true;
    ASSERT_TRUE(ClipPlayback::updateAnimation(p, state.document, 0.01f, 1.0, false).due);
    ClipPlayback::posed(p, 1.0, 1.020);  // 20 ms: the next waits 40 ms from the start
    EXPECT_DOUBLE_EQ(p.nextPoseTime, 1.040);
    EXPECT_EQ(p.poseCount, 1);
    // At 1.030 the wait is not over, so nothing is due but the pose is still owed.
    EXPECT_FALSE(ClipPlayback::updateAnimation(p, state.document, 0.01f, 1.030, false).due);
    EXPECT_TRUE(p.poseDirty);
    EXPECT_TRUE(ClipPlayback::updateAnimation(p, state.document, 0.01f, 1.040, false).due);
    // A 5 ms pose sets no wait at all.
    ClipPlayback::posed(p, 1.040, 1.045);  // fast again: no wait
    EXPECT_DOUBLE_EQ(p.nextPoseTime, 0.0);
}

// poseModel writes the moved corners into animPositions and leaves positions untouched. Clip -1
// writes the rest pose back.
TEST(ClipPlayback, PosingMovesTheBoundMeshAndRestPutsItBack) {
    AppState state = stateWithClips({1.0f});
    Models::Mesh& mesh = state.document.model->meshes[0];
    ClipPlayback::Playback p;
    ClipPlayback::poseModel(p.pose, *state.document.modelInfo.rig, *state.document.model, 0, 0.5f);
    // The second corner rests at x = 1. Node 0 is at x = 0.5 halfway through the 1 s clip, giving
    // 1.5.
    EXPECT_NEAR(mesh.animPositions[3], 1.5f, 1e-5);  // x of the second corner, moved by 0.5
    EXPECT_NEAR(mesh.positions[3], 1.0f, 1e-6);
    ClipPlayback::poseModel(p.pose, *state.document.modelInfo.rig, *state.document.model, -1, 0.0f);
    // Nine floats are the three corners' x, y and z.
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(mesh.animPositions[i], mesh.positions[i]) << i;

    // A mesh counts as posable only when it has a binding for its index and matches what it is
    // checked against. The default mesh fails, and so does the prepared mesh under index 1.
    Models::Mesh unbound;
    EXPECT_FALSE(ClipPlayback::meshPosable(*state.document.modelInfo.rig, unbound, 0));
    EXPECT_FALSE(ClipPlayback::meshPosable(*state.document.modelInfo.rig, mesh, 1)) << "no binding for mesh 1";
    EXPECT_TRUE(ClipPlayback::meshPosable(*state.document.modelInfo.rig, mesh, 0));
}

// After the first frame has sized the pose storage, 120 more playing frames must leave the global
// allocation counter unchanged.
TEST(ClipPlayback, APlayingFrameAllocatesNothing) {
    AppState state = stateWithClips({1.0f, 2.0f});
    Playback p;
    p.poseGeneration = state.document.generation;  // the document is already seen
    ClipPlayback::togglePlay(p);
    double now = 0.0;
    int poses = 0;
    const auto frame = [&] {
        const ClipPlayback::PoseRequest request = ClipPlayback::updateAnimation(p, state.document, 1.0f / 60, now, false);
        if (request.due) {
            ClipPlayback::poseModel(p.pose, *state.document.modelInfo.rig, *state.document.model, request.clip, request.time);
            // Equal start and end times mean the pose took no time, so posed sets no wait and
            // every frame stays due.
            ClipPlayback::posed(p, now, now);
            ++poses;
        }
        now += 1.0 / 60;
    };
    // The first frame sizes the pose once.
    frame();
    const long before = TestSupport::allocationCount.load();
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(TestSupport::allocationCount.load() - before, 0);
    // That is one pose for the sizing frame plus 120 counted ones.
    EXPECT_EQ(poses, 121) << "every playing frame poses";
    EXPECT_NE(state.document.model->meshes[0].animPositions[3], state.document.model->meshes[0].positions[3]);
}

}  // namespace
