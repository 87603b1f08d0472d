// The image records that carry pixels through the pipeline: the shared image
// that crosses threads, the pipeline's output record, and the size limits
// every pixel stage checks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"

namespace ImageLimits {
constexpr int maxSide = 16384;
constexpr int64_t maxPixels = 67108864;  // 64 Mi pixels

// 1 <= width, height <= maxSide and width x height <= maxPixels.
bool fits(int64_t width, int64_t height);
}  // namespace ImageLimits

// Pixel data present and a size within ImageLimits; the format is not tested.
bool isValidImage(const Image& image);
// A valid image in format 7, the one layout the pixel stages work on.
bool isValidRgba8(const Image& image);

// An RGBA8 image whose pixel buffer has a shared owner, so that several
// holders (threads, frame lists) read the same pixels without copying.
// Pixels reachable through an owner are never written after being shared.
// Copies share the buffer; a move leaves the source empty.
struct SharedImage {
    Image image{};
    std::shared_ptr<void> owner;
    int32_t durationMs = -1;  // display time of an animation frame; -1 none

    SharedImage() = default;
    SharedImage(const SharedImage&) = default;
    SharedImage& operator=(const SharedImage&) = default;
    SharedImage(SharedImage&& other) noexcept;
    SharedImage& operator=(SharedImage&& other) noexcept;
    ~SharedImage() = default;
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

// Reads and decodes an image file (type from the path's last dot). Logs a
// warning and returns false when the file is unreadable, undecodable or
// outside the size limits. The target changes only on success.
bool loadSharedImage(SharedImage& target, const std::string& path);

// Move assignment: the source is left empty with durationMs -1.
void moveSharedImage(SharedImage& target, SharedImage& source);

// Releases the owner and leaves the value empty.
void resetSharedImage(SharedImage& image);

// What the pipeline returns. It owns the two images it holds and frees them
// when destroyed, so it is move-only: a receiver takes an image over by
// adopting it (adoptImage empties the field) or by std::exchange.
struct ProcessOutput {
    Image expanded{};  // result at the source's size
    Image cells{};     // one pixel per cell; empty when the grid is 1:1
    std::vector<int32_t> xEdges;
    std::vector<int32_t> yEdges;
    std::vector<uint8_t> cellMask;  // per cell, non-zero inside the mask; empty without one
    bool hasTransparency = false;
    bool outlineFoundNothing = false;

    ProcessOutput() = default;
    ProcessOutput(const ProcessOutput&) = delete;
    ProcessOutput& operator=(const ProcessOutput&) = delete;
    ProcessOutput(ProcessOutput&& other) noexcept;
    ProcessOutput& operator=(ProcessOutput&& other) noexcept;
    ~ProcessOutput();
};
