/*
 * Reads a list of image files as the frames of one animation. The first file sets the frame size
 * and the one block that holds all frames, and every later file must match it before it is copied
 * into its slot. Any error ends the load at once with a message cut to 399 bytes, and a cancel
 * ends it with no message.
 */
#include "anim/frame_files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "anim/decoded_frames.h"
#include "core/frame_limits.h"
#include "core/image_records.h"
#include "platform/text.h"

namespace {

// Messages of this loader stay within 399 bytes; a cut never splits a UTF-8
// sequence of a file name.
std::string limited(std::string text) {
    constexpr size_t maxBytes = 399;
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// On this system a backslash is part of a file name.
std::string displayNameOf(const std::string& path) {
    // For example, a/b/c.png gives c.png, and a name without a slash is returned whole.
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

AnimationLoadResult failed(std::string message) {
    AnimationLoadResult result;
    result.error = limited(std::move(message));
    return result;
}

}  // namespace

AnimationLoadResult loadFrameFiles(const FrameRecipe& recipe, const std::atomic<bool>* cancel,
                                   std::atomic<float>* progress) {
    const size_t count = recipe.paths.size();
    if (count < 2) return failed(tr("Choose at least two files."));

    DecodedFrames decoded;
    for (size_t i = 0; i < count; ++i) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            AnimationLoadResult canceled;
            canceled.canceled = true;
            return canceled;
        }
        const std::string& path = recipe.paths[i];
        SharedImage frame;
        if (!loadSharedImage(frame, path))
            return failed(formatText("Could not read frame %s. Check that the file is there and is an image.",
                                     displayNameOf(path).c_str()));
        const Image& image = frame.image;
        if (i == 0) {
            std::string limitError;
            // The limits and the allocation depend on the first file's size and on the file count,
            // so they run once, before any pixels are copied.
            if (!checkFrameLimits(image.width, image.height, count, &limitError)) return failed(limitError);
            if (!allocateFrameBlock(decoded, image.width, image.height, count))
                return failed(tr("Not enough memory for the frames."));
        } else if (image.width != decoded.width || image.height != decoded.height) {
            return failed(formatText("%s is %d x %d. The first frame is %d x %d. All must match.",
                                     displayNameOf(path).c_str(), image.width, image.height, decoded.width,
                                     decoded.height));
        }
        // Frame i goes to offset i * frameBytes in the shared block.
        std::memcpy(static_cast<uint8_t*>(decoded.pixels) + i * decoded.frameBytes, image.data, decoded.frameBytes);
        if (progress) progress->store(float(i + 1) / float(count), std::memory_order_relaxed);
    }

    try {
        // A negative delay becomes 0. Filling the delays and copying the recipe with its path list
        // can throw on low memory, and that gives the usual memory message.
        decoded.delaysMs.assign(count, uint32_t(recipe.delayMs < 0 ? 0 : recipe.delayMs));
        // 0 is the value the GIF reader gives a file that loops without end.
        decoded.playCount = 0;
        decoded.recipe = recipe;
        decoded.recipe.kind = FrameRecipeKind::FileSequence;
    } catch (const std::bad_alloc&) {
        return failed(tr("Not enough memory for the frames."));
    }
    AnimationLoadResult result;
    result.source = makeAnimationSource(decoded, int(count));
    if (!result.source) return failed(tr("Not enough memory for the frames."));
    return result;
}
