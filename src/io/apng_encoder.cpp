/*
 * Builds animated PNG files in memory: writeApngHeader resets an ApngWriter and writes the
 * signature, IHDR and acTL, writeApngFrame appends one fcTL plus that frame's compressed
 * scanlines, and writeApngEnd appends IEND, so calls go header, frames, end. The frame count in
 * acTL is fixed when the header is written. The writer's sequence counter is shared by fcTL and
 * fdAT chunks and advanced by each. encodeApngAtFps converts and scales every frame up front and
 * gives each a 1/fps delay; encodeApngWithDurations converts one frame at a time and turns each
 * millisecond duration into a delay fraction. Any failure, or a progress callback returning false,
 * yields an empty vector.
 */
#include "io/apng_encoder.h"

#include <algorithm>

#include "core/frame_limits.h"
#include "core/image_records.h"
#include "io/png_encoder.h"

namespace {

const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Big-endian, as PNG stores every multi-byte field: 0x01020304 becomes 01 02 03 04.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Only the low 16 bits are written; callers clamp first.
void putU16(std::vector<uint8_t>& out, uint32_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); }

struct Delay {
    int numerator;
    int denominator;
};

// Below 65536 ms the delay is exact in thousandths; longer ones in
// hundredths.
Delay delayFromDuration(int durationMs) {
    // fcTL delay fields are 16-bit. 1500 ms gives 1500/1000; 70000 ms gives 7000/100, the same 70
    // s. Past 655350 ms the numerator exceeds 65535 and writeApngFrame clamps it; a negative
    // duration is clamped to 0.
    if (durationMs < 65536) return {durationMs, 1000};
    return {durationMs / 10, 100};
}

// Widened to 64 bits before multiplying: 300x200 at scale 4 gives 1200x800, then checked against
// ImageLimits. An empty first frame or unsupported scale fails before any multiply.
bool scaledSizeFits(const Image& first, int scale, int64_t& width, int64_t& height) {
    if (first.width < 1 || first.height < 1 || !isSupportedEncodeScale(scale)) return false;
    width = int64_t(first.width) * scale;
    height = int64_t(first.height) * scale;
    return ImageLimits::fits(width, height);
}

}  // namespace

void writeApngHeader(ApngWriter& writer, int width, int height, uint32_t frameCount, int playCount) {
    // Resetting drops any earlier bytes and restarts the sequence and frame counters at 0, so a
    // writer can be reused for a new file.
    writer = ApngWriter{};
    writer.width = width;
    writer.height = height;
    writer.bytes.insert(writer.bytes.end(), pngSignature, pngSignature + sizeof pngSignature);
    std::vector<uint8_t> data;
    putU32(data, uint32_t(width));
    putU32(data, uint32_t(height));
    data.insert(data.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, adaptive filters, no interlace
    writePngChunk(writer.bytes, "IHDR", data.data(), data.size());
    data.clear();
    putU32(data, frameCount);
    // A negative play count is written as 0, the play-forever value.
    putU32(data, uint32_t(std::max(0, playCount)));
    writePngChunk(writer.bytes, "acTL", data.data(), data.size());
}

bool writeApngFrame(ApngWriter& writer, const Image& image, int delayNumerator, int delayDenominator) {
    // Frames must match the header size exactly, since fcTL offsets are always 0 and each frame
    // covers the whole canvas.
    if (!hasRgba8Pixels(image) || image.width != writer.width || image.height != writer.height) return false;
    // One zlib stream of filtered scanlines; an empty result counts as a compression failure.
    const std::vector<uint8_t> stream = zlibCompress(filterScanlines(image));
    if (stream.empty()) return false;

    std::vector<uint8_t> control;
    // 26 bytes: sequence, width, height and two offsets at 4 each, two delays at 2 each, dispose
    // and blend at 1 each.
    control.reserve(26);
    // The fcTL takes its number before the frame's fdAT, so three frames run fcTL 0, fcTL 1, fdAT
    // 2, fcTL 3, fdAT 4.
    putU32(control, writer.sequence++);
    putU32(control, uint32_t(image.width));
    putU32(control, uint32_t(image.height));
    putU32(control, 0);  // x offset
    putU32(control, 0);  // y offset
    putU16(control, uint32_t(std::clamp(delayNumerator, 0, 65535)));
    putU16(control, uint32_t(std::clamp(delayDenominator, 0, 65535)));
    control.push_back(0);  // dispose: none
    control.push_back(0);  // blend: source
    writePngChunk(writer.bytes, "fcTL", control.data(), control.size());

    // The first frame goes into plain IDAT with no sequence number, which makes it the default
    // image; later frames need fdAT with a 4-byte sequence number before the same stream.
    if (writer.framesWritten == 0) {
        writePngChunk(writer.bytes, "IDAT", stream.data(), stream.size());
    } else {
        std::vector<uint8_t> data;
        data.reserve(stream.size() + 4);
        putU32(data, writer.sequence++);
        data.insert(data.end(), stream.begin(), stream.end());
        writePngChunk(writer.bytes, "fdAT", data.data(), data.size());
    }
    ++writer.framesWritten;
    return true;
}

void writeApngEnd(ApngWriter& writer) { writePngChunk(writer.bytes, "IEND", nullptr, 0); }

// All frames are validated before any byte is written. At fps 24 each fcTL carries 1/24 s. No
// scaling or conversion happens here.
std::vector<uint8_t> encodeApngFrames(const std::vector<Image>& frames, int fps, int playCount) {
    if (frames.empty() || fps < 1 || playCount < 0) return {};
    const Image& first = frames[0];
    for (const Image& frame : frames)
        if (!frame.data || frame.format != PixelFormat::Rgba8 || frame.width != first.width ||
            frame.height != first.height)
            return {};
    ApngWriter writer;
    writeApngHeader(writer, first.width, first.height, uint32_t(frames.size()), playCount);
    for (const Image& frame : frames)
        if (!writeApngFrame(writer, frame, 1, fps)) return {};
    writeApngEnd(writer);
    return std::move(writer.bytes);
}

std::vector<uint8_t> encodeApngAtFps(const std::vector<Image>& frames, int fps, int playCount, int scale,
                                     const EncodeProgress& progress) {
    // The count cap comes first because every prepared frame is held at once.
    if (frames.empty() || frames.size() > ApngEncoder::maxFramesAtFps) return {};
    int64_t width = 0;
    int64_t height = 0;
    if (!scaledSizeFits(frames[0], scale, width, height)) return {};
    // E.g. 256x256 at scale 4 is 1,048,576 pixels a frame, so 32 frames fit the 33,554,432 budget
    // and 33 are refused.
    if (uint64_t(width * height) * frames.size() > ApngEncoder::maxPixelsAtFps) return {};

    std::vector<RgbaFrame> prepared;
    if (!prepareRgbaFrames(frames, scale, prepared)) return {};
    std::vector<Image> views;
    views.reserve(prepared.size());
    for (const RgbaFrame& frame : prepared) views.push_back(frame.image);
    // Without a callback the plain encoder does the work, including its fps and play-count checks;
    // with one, the same steps are repeated below so progress can be reported after each frame.
    if (!progress) return encodeApngFrames(views, fps, playCount);

    if (fps < 1 || playCount < 0) return {};
    ApngWriter writer;
    writeApngHeader(writer, int(width), int(height), uint32_t(views.size()), playCount);
    for (size_t i = 0; i < views.size(); ++i) {
        if (!writeApngFrame(writer, views[i], 1, fps)) return {};
        // Progress receives the number of frames written so far, starting at 1; false cancels and
        // the partial file is discarded.
        if (!progress(int(i) + 1)) return {};
    }
    writeApngEnd(writer);
    return std::move(writer.bytes);
}

std::vector<uint8_t> encodeApngWithDurations(const std::vector<Image>& frames, const std::vector<int>& durationsMs,
                                             int playCount, int scale, const EncodeProgress& progress) {
    if (frames.empty() || durationsMs.size() != frames.size() || playCount < 0) return {};
    int64_t width = 0;
    int64_t height = 0;
    if (!scaledSizeFits(frames[0], scale, width, height)) return {};
    if (!checkFrameLimits(int(width), int(height), frames.size(), nullptr)) return {};

    ApngWriter writer;
    writeApngHeader(writer, int(width), int(height), uint32_t(frames.size()), playCount);
    for (size_t i = 0; i < frames.size(); ++i) {
        RgbaFrame working;
        // Every frame is converted against the first frame's unscaled size, and only the current
        // converted copy is alive, so memory holds one prepared frame rather than all.
        if (!prepareRgbaFrame(frames[i], frames[0].width, frames[0].height, scale, working)) return {};
        const Delay delay = delayFromDuration(durationsMs[i]);
        if (!writeApngFrame(writer, working.image, delay.numerator, delay.denominator)) return {};
        if (progress && !progress(int(i) + 1)) return {};
    }
    writeApngEnd(writer);
    return std::move(writer.bytes);
}
