/*
 * Checks a frame sequence in order against a positive size, the per-side and per-frame pixel
 * limits, the frame count and the RGBA8 byte total of all frames. On the first limit broken it
 * stores a translated message clipped to 199 characters.
 */
#include "core/frame_limits.h"

#include "platform/text.h"

namespace {

// Messages are kept to what a 200-character buffer holds.
void storeMessage(std::string* error, std::string text) {
    if (!error) return;
    if (text.size() > 199) text.resize(199);
    *error = std::move(text);
}

}  // namespace

bool checkFrameLimits(int width, int height, uint64_t count, std::string* error) {
    if (width < 1 || height < 1) {
        storeMessage(error, tr("The frames have no size."));
        return false;
    }
    // Taken in 64 bits before the side check, so even two huge ints multiply without overflow.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (width > ImageLimits::maxSide || height > ImageLimits::maxSide) {
        storeMessage(error, formatText("The frames are %d x %d. The limit is 16384 per side.", width, height));
        return false;
    }
    if (pixels > uint64_t(ImageLimits::maxPixels)) {
        // Rounds up to whole megapixels: 67,108,865 pixels gives 65.
        const uint64_t megapixels = (pixels + 1048575) / 1048576;
        storeMessage(error, formatText("The frames are %d x %d, %llu MP. The limit is 64 MP.", width, height,
                                       static_cast<unsigned long long>(megapixels)));
        return false;
    }
    if (count > FrameLimits::maxFrames) {
        storeMessage(error, formatText("Frames: %llu. The limit is %d.", static_cast<unsigned long long>(count),
                                       int(FrameLimits::maxFrames)));
        return false;
    }
    // Four bytes a pixel: 300 frames of 1024 x 1024 need 1,258,291,200 bytes and are refused as
    // 1200 MiB.
    const uint64_t bytes = pixels * count * 4;
    if (bytes > FrameLimits::maxBytes) {
        const uint64_t mebibytes = (bytes + 1048575) / 1048576;
        storeMessage(error, formatText("The frames need %llu MiB. The limit is %llu MiB.",
                                       static_cast<unsigned long long>(mebibytes),
                                       static_cast<unsigned long long>(FrameLimits::maxBytes / 1048576)));
        return false;
    }
    return true;
}
