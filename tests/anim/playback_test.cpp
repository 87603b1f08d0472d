/*
 * Table-tests buildPlaybackFrames, which turns source frames and PlaybackOptions into a list of
 * source-frame and delay entries. The helpers build frames that carry only a delay, and options
 * from five values. entriesOf strips the result to pairs, so a whole list can be compared and
 * printed in one EXPECT_EQ.
 */
#include "anim/playback.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

std::vector<AnimationFrame> framesWithDelays(std::vector<int> delays) {
    std::vector<AnimationFrame> frames(delays.size());
    for (size_t i = 0; i < delays.size(); ++i) frames[i].delayMs = delays[i];
    return frames;
}

std::vector<AnimationFrame> evenFrames(int count, int delay) { return framesWithDelays(std::vector<int>(size_t(count), delay)); }

PlaybackOptions options(int first, int last, int step, bool pingPong, float speed) {
    PlaybackOptions o;
    o.firstFrame = first;
    o.lastFrame = last;
    o.step = step;
    o.pingPong = pingPong;
    o.speed = speed;
    return o;
}

using Entries = std::vector<std::pair<int, int>>;  // source frame, delay

Entries entriesOf(const std::vector<PlaybackFrame>& list) {
    Entries out;
    for (const PlaybackFrame& f : list) out.push_back({f.sourceFrame, f.delayMs});
    return out;
}

TEST(PlaybackFrames, Table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<AnimationFrame> frames;
        PlaybackOptions options;
        Entries expected;
    };
    // Step 3 over 10 frames forms the groups 0-2, 3-5, 6-8 and 9, which sum to 300, 300, 300 and
    // 100 ms. At speed 2 these halve to 150 and 50. A zero delay at speed 0.5 becomes 200, as a
    // 100 ms frame would, yet stays 0 at speed 1. A 30 ms delay at speed 5 would be 6 ms, but it
    // is kept at 10.
    const Case cases[] = {
        {"every frame once", framesWithDelays({100, 200, 300}), options(0, -1, 1, false, 1.0f),
         {{0, 100}, {1, 200}, {2, 300}}},
        {"step 3 sums each group", evenFrames(10, 100), options(0, -1, 3, false, 1.0f),
         {{0, 300}, {3, 300}, {6, 300}, {9, 100}}},
        {"speed 2 halves them", evenFrames(10, 100), options(0, -1, 3, false, 2.0f),
         {{0, 150}, {3, 150}, {6, 150}, {9, 50}}},
        {"zero delays at half speed", evenFrames(2, 0), options(0, -1, 1, false, 0.5f), {{0, 200}, {1, 200}}},
        {"zero delays at speed 1 stay", evenFrames(2, 0), options(0, -1, 1, false, 1.0f), {{0, 0}, {1, 0}}},
        {"fast speeds keep 10 ms", evenFrames(2, 30), options(0, -1, 1, false, 5.0f), {{0, 10}, {1, 10}}},
        {"ping-pong abcd", evenFrames(4, 10), options(0, -1, 1, true, 1.0f),
         {{0, 10}, {1, 10}, {2, 10}, {3, 10}, {2, 10}, {1, 10}}},
        {"ping-pong of two is unchanged", evenFrames(2, 10), options(0, -1, 1, true, 1.0f), {{0, 10}, {1, 10}}},
        {"first after last plays last", evenFrames(10, 10), options(7, 3, 1, false, 1.0f), {{3, 10}}},
        {"range", evenFrames(10, 10), options(2, 4, 1, false, 1.0f), {{2, 10}, {3, 10}, {4, 10}}},
        {"negative first and far last", evenFrames(3, 10), options(-5, 99, 1, false, 1.0f),
         {{0, 10}, {1, 10}, {2, 10}}},
        {"step below 1 is 1", evenFrames(2, 10), options(0, -1, 0, false, 1.0f), {{0, 10}, {1, 10}}},
        {"speed 0 and NaN are 1", evenFrames(2, 10), options(0, -1, 1, false, 0.0f), {{0, 10}, {1, 10}}},
        {"NaN speed", evenFrames(2, 10), options(0, -1, 1, false, nan), {{0, 10}, {1, 10}}},
        {"empty source", {}, options(0, -1, 1, true, 2.0f), {}},
        // The group end and the next start would wrap in 32 bits.
        {"huge step", evenFrames(3, 10), options(1, -1, INT_MAX, false, 1.0f), {{1, 20}}},
        {"long delays do not wrap", framesWithDelays({INT_MAX, INT_MAX}), options(0, -1, 2, false, 1.0f),
         {{0, INT_MAX}}},
        {"tiny speed stays in range", evenFrames(1, 100), options(0, -1, 1, false, 1e-30f), {{0, INT_MAX}}},
    };
    // Ping-pong adds the frames back down without repeating either end, so four frames play 0, 1,
    // 2, 3, 2, 1 and two frames gain nothing. A first frame past the last plays only the last
    // frame, and out-of-range bounds are clamped to the source. Results past INT_MAX stop at
    // INT_MAX: two INT_MAX delays, or 100 ms at speed 1e-30.
    for (const Case& c : cases)
        EXPECT_EQ(entriesOf(buildPlaybackFrames(c.frames, c.options)), c.expected) << c.name;
}

}  // namespace
