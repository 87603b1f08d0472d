/*
 * Turns a list of equally sized RGBA frames into one GIF file. The two public entry points turn
 * frame rates or millisecond durations into per-frame delays in hundredths of a second, reject
 * sizes over their limits, and then hand off to encodeGif. encodeGif converts the frames once,
 * then tries to collect an exact palette for every frame. If all frames fit, it writes with the
 * exact-colour writer; otherwise it sends the frames to the quantising writer and tells it whether
 * any pixel is transparent.
 */
#include "io/gif_encoder.h"

#include <algorithm>

#include "core/frame_limits.h"
#include "core/image_records.h"
#include "io/gif_exact_encoder.h"
#include "io/gif_quantised_encoder.h"

namespace {

// Treats the frame as width × height back-to-back 4-byte pixels with alpha at offset 3, so it
// expects no row padding. It stops at the first pixel whose alpha is below the exact writer's
// threshold.
bool anyPixelTransparent(const Image& frame) {
    const auto* p = static_cast<const uint8_t*>(frame.data);
    const size_t count = size_t(frame.width) * size_t(frame.height);
    for (size_t i = 0; i < count; ++i)
        if (p[i * 4 + 3] < GifExact::alphaThreshold) return true;
    return false;
}

}  // namespace

std::vector<int> gifDelaysFromFps(size_t frameCount, int fps) {
    std::vector<int> delays(frameCount, 10);
    if (fps <= 0) return delays;
    for (size_t i = 0; i < frameCount; ++i) {
        // The first i+1 delays always add up to 100·(i+1)/fps, truncated, so rounding never
        // drifts. At 30 fps this gives 3−0, 6−3 and 10−6, which is 3, 3, 4.
        const int64_t step = int64_t(100 * (i + 1) / size_t(fps)) - int64_t(100 * i / size_t(fps));
        // Above 100 fps a step can be 0, for example 100/200 − 0. Raising it to 1 makes the file
        // run longer than the real time.
        delays[i] = int(std::max<int64_t>(1, step));
    }
    return delays;
}

std::vector<int> gifDelaysFromDurations(const std::vector<int>& durationsMs) {
    std::vector<int> delays(durationsMs.size(), 0);
    int64_t total = 5;  // rounds the running total to the nearest hundredth
    int64_t written = 0;
    for (size_t i = 0; i < durationsMs.size(); ++i) {
        // A non-positive duration keeps its 0 delay and adds nothing to the running total.
        if (durationsMs[i] <= 0) continue;
        total += durationsMs[i];
        // With 15 ms frames the total goes 20, 35, 50, 65. total/10 − written then gives 2, 3−2,
        // 5−3, 6−5. The floor of 1 can push written past total/10, and later frames then give back
        // the extra. 65535 is the largest value the 16-bit delay field can hold.
        const int64_t delay = std::clamp<int64_t>(total / 10 - written, 1, 65535);
        delays[i] = int(delay);
        written += delay;
    }
    return delays;
}

std::vector<uint8_t> encodeGif(const std::vector<Image>& frames, const std::vector<int>& delays, int playCount,
                               int scale, const EncodeProgress& progress) {
    if (frames.empty() || delays.size() != frames.size() || !frames[0].data) return {};
    if (!isSupportedEncodeScale(scale)) return {};
    const int64_t scaledWidth = int64_t(frames[0].width) * scale;
    const int64_t scaledHeight = int64_t(frames[0].height) * scale;
    // The scaled size is checked before any frame is converted or any palette is collected.
    if (!ImageLimits::fits(scaledWidth, scaledHeight)) return {};

    std::vector<RgbaFrame> working;
    // The frames are converted at scale 1; both writers apply `scale` themselves while writing.
    if (!prepareRgbaFrames(frames, 1, working)) return {};
    std::vector<Image> views;
    views.reserve(working.size());
    // views holds Image values that point into working's pixels, so working must stay alive while
    // views is used.
    for (const RgbaFrame& frame : working) views.push_back(frame.image);

    std::vector<GifFramePalette> palettes(views.size());
    bool tooColourful = false;
    // Stops at the first frame that fails, including a frame that is not RGBA8. Palettes after
    // that frame stay default, which does not matter because only the quantiser runs then.
    for (size_t i = 0; i < views.size() && !tooColourful; ++i)
        tooColourful = !collectGifFramePalette(views[i], palettes[i]);
    if (!tooColourful) return encodeGifExactPalette(views, palettes, delays, playCount, scale, progress);

    // The quantiser treats alpha as meaningful only when some frame really has a pixel below the
    // threshold.
    const bool transparency = std::any_of(views.begin(), views.end(), anyPixelTransparent);
    return encodeGifQuantised(views, delays, playCount, scale, transparency, progress);
}

std::vector<uint8_t> encodeGifAtFps(const std::vector<Image>& frames, int fps, int playCount, int scale,
                                    const EncodeProgress& progress) {
    if (frames.empty() || frames.size() > GifEncoder::maxFramesAtFps) return {};
    const int width = frames[0].width;
    const int height = frames[0].height;
    if (width < 1 || height < 1 || width > ImageLimits::maxSide || height > ImageLimits::maxSide) return {};
    // The pixel total multiplies the first frame's unscaled size by the frame count, in 64 bits so
    // it cannot overflow.
    if (uint64_t(width) * uint64_t(height) * frames.size() > GifEncoder::maxPixelsAtFps) return {};
    return encodeGif(frames, gifDelaysFromFps(frames.size(), fps), playCount, scale, progress);
}

std::vector<uint8_t> encodeGifWithDurations(const std::vector<Image>& frames, const std::vector<int>& durationsMs,
                                            int playCount, int scale, const EncodeProgress& progress) {
    if (frames.empty() || durationsMs.size() != frames.size() || !isSupportedEncodeScale(scale)) return {};
    const int64_t scaledWidth = int64_t(frames[0].width) * scale;
    const int64_t scaledHeight = int64_t(frames[0].height) * scale;
    // Checking against maxSide first keeps the int casts on the next line from overflowing.
    if (scaledWidth > ImageLimits::maxSide || scaledHeight > ImageLimits::maxSide) return {};
    if (!checkFrameLimits(int(scaledWidth), int(scaledHeight), frames.size(), nullptr)) return {};
    return encodeGif(frames, gifDelaysFromDurations(durationsMs), playCount, scale, progress);
}
