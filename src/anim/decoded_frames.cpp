/*
 * Allocates the single RGBA8 block that an animation decoder writes every frame into, stacked top
 * to bottom, and turns a filled block into an AnimationSource whose frames are views into it, each
 * sharing ownership of the block.
 */
#include "anim/decoded_frames.h"

#include <climits>
#include <new>

bool allocateFrameBlock(DecodedFrames& decoded, int width, int height, size_t count) {
    try {
        // Frames are stacked vertically, so three 10 x 20 frames take one 10 x 60 image.
        auto block = std::make_shared<OwnedImage>(ImageOps::allocateRgba8(width, int(size_t(height) * count)));
        // An empty image is treated as a failure before `decoded` is touched.
        if (block->empty()) return false;
        decoded.pixels = block->image.data;
        decoded.owner = std::move(block);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The size fields are set only after the block is in place, so a failure leaves them as they
    // were.
    decoded.width = width;
    decoded.height = height;
    decoded.frameBytes = size_t(width) * size_t(height) * 4;
    return true;
}

std::shared_ptr<AnimationSource> makeAnimationSource(const DecodedFrames& decoded, int count) {
    if (!decoded.pixels || !decoded.owner || count < 1) return nullptr;
    try {
        auto source = std::make_shared<AnimationSource>();
        source->width = decoded.width;
        source->height = decoded.height;
        source->playCount = decoded.playCount;
        source->note = decoded.note;
        source->recipe = decoded.recipe;
        source->frames.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            AnimationFrame& frame = source->frames[size_t(i)];
            // Frame i begins i x frameBytes bytes in; 10 x 20 frames are 800 bytes apart.
            frame.image = Image{static_cast<uint8_t*>(decoded.pixels) + size_t(i) * decoded.frameBytes,
                                decoded.width, decoded.height, 1, PixelFormat::Rgba8};
            frame.buffer = decoded.owner;
            // Delays come from files as unsigned numbers; keep them in range.
            const uint32_t delay = size_t(i) < decoded.delaysMs.size() ? decoded.delaysMs[size_t(i)] : 0;
            frame.delayMs = delay > uint32_t(INT_MAX) ? INT_MAX : int(delay);
        }
        return source;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
