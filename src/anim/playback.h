// The playback list of an animation: which source frames play, in which
// order and for how long, from a frame range, a step, ping-pong and a speed.
#pragma once

#include <vector>

#include "anim/animation_source.h"

struct PlaybackOptions {
    int firstFrame = 0;   // negative: 0
    int lastFrame = -1;   // negative or past the end: the last frame
    int step = 1;         // below 1: 1
    bool pingPong = false;
    float speed = 1.0f;   // not above 0, or not a number: 1
};

struct PlaybackFrame {
    int sourceFrame = 0;
    int delayMs = 0;
};

// Each entry stands for `step` frames and lasts as long as they did
// together; a speed other than 1 divides the delays (at least 10 ms each);
// ping-pong plays the entries back again without repeating the two ends.
std::vector<PlaybackFrame> buildPlaybackFrames(const std::vector<AnimationFrame>& frames, const PlaybackOptions& options);
