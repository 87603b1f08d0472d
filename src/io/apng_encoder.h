// Animated PNG files (acTL, fcTL and fdAT chunks) in full 8-bit RGBA colour
// from equally sized frames. The first frame is the file's default image and
// part of the animation. Every function returns the whole file, or empty on
// any failure or cancel, without a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/encode_frames.h"
#include "platform/image.h"

namespace ApngEncoder {
constexpr size_t maxFramesAtFps = 120;
constexpr uint64_t maxPixelsAtFps = 33554432;  // all scaled frames together
}  // namespace ApngEncoder

// The file as it is written chunk by chunk.
struct ApngWriter {
    std::vector<uint8_t> bytes;
    uint32_t sequence = 0;  // taken and raised by every fcTL and fdAT
    int width = 0;          // as written in IHDR
    int height = 0;
    int framesWritten = 0;
};

// Signature, IHDR (8-bit RGBA) and acTL; restarts the sequence numbers.
void writeApngHeader(ApngWriter& writer, int width, int height, uint32_t frameCount, int playCount);

// fcTL and the frame's image data: IDAT for the first frame, fdAT after.
// Numerator and denominator are clamped to 0..65535. False when the image is
// not RGBA8 of the header's size or its compression fails.
bool writeApngFrame(ApngWriter& writer, const Image& image, int delayNumerator, int delayDenominator);

// IEND.
void writeApngEnd(ApngWriter& writer);

// Every frame shown 1/fps seconds. Frames are prepared 8-bit RGBA of one size.
std::vector<uint8_t> encodeApngFrames(const std::vector<Image>& frames, int fps, int playCount);

// `playCount` 0 plays forever, n plays n times; `scale` 1, 2, 4 or 8. At most
// 120 frames and 32 Mi scaled pixels in all.
std::vector<uint8_t> encodeApngAtFps(const std::vector<Image>& frames, int fps, int playCount, int scale,
                                     const EncodeProgress& progress);

// One duration in milliseconds per frame; the scaled frames must pass
// checkFrameLimits. Holds one converted frame at a time.
std::vector<uint8_t> encodeApngWithDurations(const std::vector<Image>& frames, const std::vector<int>& durationsMs,
                                             int playCount, int scale, const EncodeProgress& progress);
