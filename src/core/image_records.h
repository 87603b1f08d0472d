// The image records that carry pixels through the pipeline: the shared image
// that crosses threads and the pipeline's output record. The size limits and
// isValidRgba8 every pixel stage checks live in platform/image_limits.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/decode_failure.h"
#include "platform/image.h"
#include "platform/image_limits.h"
#include "platform/owned_image.h"

// An RGBA8 image whose pixel buffer has a shared owner, so that several
// holders (threads, frame lists) read the same pixels without copying.
// Pixels reachable through an owner are never written after being shared.
// `image` views owner's pixels. Copies share the buffer; a std::move copies
// too (the view never outlives its owner), moveSharedImage empties the source.
struct SharedImage {
    Image image{};
    std::shared_ptr<const OwnedImage> owner;
    int32_t durationMs = -1;  // display time of an animation frame; -1 none

    SharedImage() = default;
    SharedImage(const SharedImage&) = default;
    SharedImage& operator=(const SharedImage&) = default;
};

// Converts to RGBA8 in place. Formats 1, 2 and 4 with one level are converted
// here into a new buffer (unchanged when it cannot be allocated); other
// layouts go through the image layer. No data or already RGBA8: nothing.
void ensureRgba8(Image& image);

// Puts the image's buffer under a new shared owner in `target` (whose previous
// owner is released). The buffer now belongs to the owner: `image` is left
// empty so nobody frees it twice.
void shareImagePixels(SharedImage& target, Image& image);

// Takes over the buffer of `image`. True when it was a valid image that is
// RGBA8 after conversion; otherwise the buffer is freed and `target` is left
// as it was. `image` is empty afterwards either way.
bool adoptImage(SharedImage& target, Image& image);

// Shares a deep RGBA8 copy of a valid image. On failure the target is kept.
bool copyToSharedImage(SharedImage& target, const Image& image);

// Reads and decodes an image file (type from the path's last dot). On a
// failure logs a warning naming the cause and returns it: the decoder's, or
// OutOfMemory when the RGBA8 buffer could not be had. The target changes
// only on success.
DecodeFailure decodeSharedImage(SharedImage& target, const std::string& path);

// decodeSharedImage, true on success.
bool loadSharedImage(SharedImage& target, const std::string& path);

// Move assignment: the source is left empty with durationMs -1.
void moveSharedImage(SharedImage& target, SharedImage& source);

// Releases the owner and leaves the value empty.
void resetSharedImage(SharedImage& image);

// What the pipeline returns. It owns its two images, so it is move-only: a
// receiver takes an image over by adopting it (adoptImage empties the field)
// or by release(). The two never hold the same buffer.
struct ProcessOutput {
    OwnedImage expanded;  // result at the source's size
    OwnedImage cells;     // one pixel per cell; empty when the grid is 1:1
    std::vector<int32_t> xEdges;
    std::vector<int32_t> yEdges;
    std::vector<uint8_t> cellMask;  // per cell, non-zero inside the mask; empty without one
    bool hasTransparency = false;
    bool outlineFoundNothing = false;
};
