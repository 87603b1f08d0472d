// Animated (or still) GIF files read into all their composed frames: full
// RGBA8 canvases with their delays, plus the play count of the loop
// extension. Runs on background tasks; reports progress, can be cancelled
// between frames, and keeps what it could read from a damaged file with a
// note instead of failing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "anim/animation_load_result.h"
#include "anim/animation_source.h"

// The frames with the play count and note, or the error; null source on
// failure or cancel.
using GifLoadResult = AnimationLoadResult;

// What a walk over the blocks finds without decoding any image data.
struct GifHeaderInfo {
    bool valid = false;  // a GIF signature and a non-zero logical screen
    int width = 0;       // logical screen
    int height = 0;
    // Image descriptors whose header, local colour table and minimum code
    // size byte are present; the last may have cut-off data.
    int frameCount = 0;
    int loopCount = -1;  // of the "NETSCAPE2.0" extension; -1 without one
    // An image descriptor was started but the data ended before its
    // terminator.
    bool lastFrameTruncated = false;
    // That cut-off image is the last of the counted ones (its data, not its
    // header, was cut).
    bool lastCountedFrameCut = false;
};

namespace GifReader {
// Files above this size are refused.
constexpr uint64_t maxFileSize = 1073741824;
}  // namespace GifReader

// Asked with the canvas size and the number of frames about to be decoded,
// once those passed checkFrameLimits and before any frame is decoded or its
// memory taken; a non-empty answer refuses the file with that text (a caller
// counts what it will make of the frames against the limits this way).
using GifSizeCheck = std::function<std::string(int width, int height, int frames)>;

// Reads the file and decodes it with readGifFrames. `cancel` and `progress`
// may be null, `check` empty.
GifLoadResult loadGifAnimation(const std::string& path, const std::atomic<bool>* cancel,
                               std::atomic<float>* progress, const GifSizeCheck& check = {});

// Decodes a whole GIF already in memory. The progress goes from 0 to 1, raised
// after every frame. All frames share one pixel block.
GifLoadResult readGifFrames(const uint8_t* bytes, size_t size, const std::atomic<bool>* cancel,
                            std::atomic<float>* progress, const GifSizeCheck& check = {});

GifHeaderInfo scanGifHeader(const uint8_t* bytes, size_t size);
