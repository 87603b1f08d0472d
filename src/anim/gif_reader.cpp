/*
 * Reads a GIF held in memory into an animation whose frames share one pixel block. scanGifHeader
 * walks the blocks once to find the size, the loop count, the frame count and whether the last
 * frame's data is cut off. readGifFrames checks limits, allocates the block and copies each
 * decoded canvas from the frame stepper into it. loadGifAnimation reads a file into memory and
 * passes it on, and every failure returns a result that carries only a message.
 */
#include "anim/gif_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "core/frame_limits.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "platform/gif_frames.h"
#include "platform/owned_image.h"
#include "platform/text.h"

namespace {

constexpr size_t maxNoteLength = 159;

const char* damagedMessage() { return tr("That file is damaged or not a GIF."); }

GifLoadResult failure(std::string message) {
    GifLoadResult result;
    result.error = std::move(message);
    return result;
}

// Skips data sub-blocks from `pos` up to and including their zero
// terminator. False when the data ends first.
bool skipSubBlocks(const uint8_t* bytes, size_t size, size_t& pos) {
    // Each sub-block starts with its length byte, and a zero length ends the chain. A length that
    // reaches past the end moves pos to the end and fails.
    while (pos < size) {
        const size_t length = bytes[pos++];
        if (length == 0) return true;
        if (length > size - pos) {
            pos = size;
            return false;
        }
        pos += length;
    }
    return false;
}

// Compares the 14 bytes at p with the header of the extension that carries the loop count. The
// caller checks the length first.
bool isLoopExtension(const uint8_t* p) {
    static const uint8_t head[] = {0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01};
    return std::memcmp(p, head, sizeof head) == 0;
}

}  // namespace

GifHeaderInfo scanGifHeader(const uint8_t* bytes, size_t size) {
    GifHeaderInfo info;
    if (!bytes || size < 13) return info;
    if (std::memcmp(bytes, "GIF8", 4) != 0 || (bytes[4] != '7' && bytes[4] != '9') || bytes[5] != 'a') return info;
    // Width and height are little-endian 16-bit values at bytes 6 to 9.
    info.width = bytes[6] | (bytes[7] << 8);
    info.height = bytes[8] | (bytes[9] << 8);
    info.valid = info.width > 0 && info.height > 0;

    size_t pos = 13;
    // A global colour table follows when bit 7 of byte 10 is set, and it is 3 << (size bits + 1)
    // bytes long. For example, size bits 7 give 768 bytes.
    if (bytes[10] & 0x80) pos += size_t(3) << ((bytes[10] & 7) + 1);
    if (pos > size) return info;

    while (pos < size) {
        const uint8_t block = bytes[pos];
        if (block == 0x21) {
            // The 18 bytes cover the two introducer bytes, the 14 compared bytes and the 16-bit
            // loop count after them.
            if (size - pos >= 18 && bytes[pos + 1] == 0xFF && isLoopExtension(bytes + pos + 2))
                info.loopCount = bytes[pos + 16] | (bytes[pos + 17] << 8);
            pos += 2;
            if (pos > size || !skipSubBlocks(bytes, size, pos)) break;
        } else if (block == 0x2C) {
            // lastFrameTruncated stays set unless this frame's data is skipped in full.
            // lastCountedFrameCut is set only for a frame that was counted and then cut off, so a
            // descriptor cut before its table sets neither.
            info.lastFrameTruncated = true;
            info.lastCountedFrameCut = false;
            if (size - pos < 10) break;
            const uint8_t packed = bytes[pos + 9];
            const size_t table = (packed & 0x80) ? size_t(3) << ((packed & 7) + 1) : 0;
            pos += 10;
            if (size - pos < table + 1) break;
            ++info.frameCount;
            info.lastCountedFrameCut = true;
            pos += table + 1;  // the table and the minimum code size
            if (!skipSubBlocks(bytes, size, pos)) break;
            info.lastFrameTruncated = false;
            info.lastCountedFrameCut = false;
        } else {
            break;  // the trailer, or bytes we cannot read on from
        }
    }
    return info;
}

GifLoadResult readGifFrames(const uint8_t* bytes, size_t size, const std::atomic<bool>* cancel,
                            std::atomic<float>* progress, const GifSizeCheck& check) {
    if (size > size_t(INT32_MAX)) return failure(tr("That GIF is too large to read."));
    const GifHeaderInfo info = scanGifHeader(bytes, size);
    if (!info.valid || info.frameCount == 0) return failure(damagedMessage());

    GifLoadResult result;
    if (!checkFrameLimits(info.width, info.height, uint64_t(info.frameCount), &result.error)) return result;

    // A frame whose data is cut off would show the previous frame below the
    // cut; it is only kept when it is the whole file.
    const int wanted = (info.lastCountedFrameCut && info.frameCount > 1) ? info.frameCount - 1 : info.frameCount;
    if (check) {
        result.error = check(info.width, info.height, wanted);
        if (!result.error.empty()) return result;
    }
    const size_t frameBytes = size_t(info.width) * size_t(info.height) * 4;
    // The frames stacked top to bottom in one image.
    const auto owner =
        std::make_shared<OwnedImage>(ImageOps::allocateRgba8(info.width, int(size_t(info.height) * size_t(wanted))));
    if (owner->empty()) return failure(tr("Not enough memory for the frames of that GIF."));
    void* block = owner->image.data;
    std::vector<int> delays(size_t(wanted), 100);

    GifFrameStepper stepper(bytes, size);
    int framesRead = 0;
    for (int j = 0; j < wanted; ++j) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.canceled = true;
            return result;
        }
        // The decoder restores disposal 2 from its saved canvas (the one
        // before the previous frame); a cleared canvas makes that area
        // transparent, as the format asks.
        if (j > 0 && stepper.disposal() == 2) stepper.clearSavedCanvas();
        const uint8_t* canvas = stepper.next();
        // A decode failure or a frame of another size stops reading. The frames read so far are
        // kept and get the damage note below.
        if (!canvas) break;
        if (stepper.width() != info.width || stepper.height() != info.height) break;
        std::memcpy(static_cast<uint8_t*>(block) + size_t(j) * frameBytes, canvas, frameBytes);
        delays[size_t(j)] = stepper.delayMs();
        ++framesRead;
        if (progress) progress->store(float(framesRead) / float(wanted), std::memory_order_relaxed);
    }

    if (framesRead == 0) return failure(damagedMessage());

    auto source = std::make_shared<AnimationSource>();
    source->width = info.width;
    source->height = info.height;
    // With no loop extension the GIF plays once, 0 stays 0, and any other count n plays n + 1
    // times, so a count of 2 gives 3.
    source->playCount = info.loopCount < 0 ? 1 : (info.loopCount == 0 ? 0 : info.loopCount + 1);
    // A cut last frame, or fewer frames than wanted, adds a note cut to 159 bytes.
    if (info.lastFrameTruncated || framesRead < wanted) {
        source->note = formatText("The GIF is damaged. Frames read: %d.", framesRead);
        if (source->note.size() > maxNoteLength) source->note.resize(maxNoteLength);
    }
    source->frames.reserve(size_t(framesRead));
    for (int j = 0; j < framesRead; ++j) {
        AnimationFrame frame;
        frame.image = Image{static_cast<uint8_t*>(block) + size_t(j) * frameBytes, info.width, info.height, 1,
                            PixelFormat::Rgba8};
        // Every frame shares owner, so the block lives as long as any frame of the source.
        frame.buffer = owner;
        frame.delayMs = delays[size_t(j)];
        source->frames.push_back(std::move(frame));
    }
    result.source = std::move(source);
    return result;
}

GifLoadResult loadGifAnimation(const std::string& path, const std::atomic<bool>* cancel,
                               std::atomic<float>* progress, const GifSizeCheck& check) {
    const char* unreadable = tr("That GIF could not be read. Check that the file is still there.");
    std::error_code error;
    const std::filesystem::path file = pathFromUtf8(path);
    // file_size reports failure as uintmax_t(-1) and sets error, and both are checked.
    const uintmax_t size = file.empty() ? uintmax_t(-1) : std::filesystem::file_size(file, error);
    if (file.empty() || error || size == uintmax_t(-1)) return failure(unreadable);
    // In the words the window uses for every empty file.
    if (size == 0) return failure(formatText("That file is empty: %s", displayName(path).c_str()));
    if (size > GifReader::maxFileSize) return failure(tr("That GIF is too large to read."));

    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return failure(tr("Not enough memory for the frames of that GIF."));
    }
    FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream) return failure(unreadable);
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), stream);
    std::fclose(stream);
    // A read that returns nothing counts as unreadable, and a short read keeps only the bytes that
    // were read.
    if (got == 0) return failure(unreadable);
    bytes.resize(got);
    return readGifFrames(bytes.data(), bytes.size(), cancel, progress, check);
}
