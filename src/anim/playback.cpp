#include "anim/playback.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

int clampToInt(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// The delay of an entry at a speed other than 1.
int delayAtSpeed(int64_t summedMs, float speed) {
    const float base = summedMs < 20 ? 100.0f : float(summedMs);
    const float scaled = std::floor(base / speed + 0.5f);
    // Very slow speeds would leave the int range.
    if (!(scaled < float(INT_MAX))) return INT_MAX;
    return std::max(10, int(scaled));
}

}  // namespace

std::vector<PlaybackFrame> buildPlaybackFrames(const std::vector<AnimationFrame>& frames, const PlaybackOptions& options) {
    std::vector<PlaybackFrame> list;
    const int64_t n = int64_t(frames.size());
    if (n == 0) return list;

    const int64_t last = (options.lastFrame >= 0 && options.lastFrame <= n - 1) ? options.lastFrame : n - 1;
    const int64_t first = options.firstFrame < 0 ? 0 : (options.firstFrame > last ? last : options.firstFrame);
    const int64_t step = std::max(1, options.step);
    const float speed = options.speed > 0.0f ? options.speed : 1.0f;  // false for NaN too

    // Starts and sums in 64 bits: a large step or long delays must not wrap.
    for (int64_t start = first; start <= last; start += step) {
        const int64_t end = std::min(last, start + step - 1);
        int64_t summed = 0;
        for (int64_t f = start; f <= end; ++f) summed += frames[size_t(f)].delayMs;
        PlaybackFrame entry;
        entry.sourceFrame = int(start);
        entry.delayMs = speed == 1.0f ? clampToInt(summed) : delayAtSpeed(summed, speed);
        list.push_back(entry);
    }

    if (options.pingPong && list.size() > 2) {
        const size_t count = list.size();
        list.reserve(2 * count - 2);
        for (size_t k = count - 2; k >= 1; --k) list.push_back(list[k]);
    }
    return list;
}
