/*
 * Turns caller frames into RGBA8 images at the export scale. The caller's pixels are borrowed when
 * nothing needs changing; otherwise each frame owns a converted or upscaled copy.
 * prepareRgbaFrames does this for a whole animation and keeps all frames or none.
 */
#include "io/encode_frames.h"

#include <utility>

#include "core/image_records.h"
#include "core/image_resize.h"

bool isSupportedEncodeScale(int scale) { return scale == 1 || scale == 2 || scale == 4 || scale == 8; }

bool prepareRgbaFrame(const Image& frame, int width, int height, int scale, RgbaFrame& out) {
    // Reset first, so a failed call never leaves a view or copy from an earlier frame behind.
    out = RgbaFrame{};
    if (!frame.data || frame.width != width || frame.height != height || width < 1 || height < 1) return false;
    if (!isSupportedEncodeScale(scale)) return false;
    if (frame.format == PixelFormat::Rgba8 && scale == 1) {
        out.image = Image{frame.data, frame.width, frame.height, 1, PixelFormat::Rgba8};
        return true;
    }
    // An RGBA8 frame reaches this point only with a scale above 1, and is then upscaled straight
    // from the caller's pixels.
    Image converted{};
    OwnedImage convertedCopy;
    if (frame.format == PixelFormat::Rgba8) {
        converted = Image{frame.data, frame.width, frame.height, 1, PixelFormat::Rgba8};
    } else {
        convertedCopy = copyAsRgba8(frame);
        if (convertedCopy.empty()) return false;
        converted = convertedCopy.image;
    }
    // Here only non-RGBA8 input remains, so out keeps the converted copy whose pixels `converted`
    // views.
    if (scale == 1) {
        out.copy = std::move(convertedCopy);
        out.image = converted;
        return true;
    }
    // The upscale reads the view or the temporary conversion; only the upscaled copy outlives the
    // return.
    out.copy = upscaleInteger(converted, scale);
    if (out.copy.empty()) return false;
    out.image = out.copy.image;
    return true;
}

bool prepareRgbaFrames(const std::vector<Image>& frames, int scale, std::vector<RgbaFrame>& out) {
    out.clear();
    if (frames.empty()) return false;
    out.resize(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        // Every frame is checked against the first one's size: for 16x16 then 16x8 the second
        // fails and out is cleared, never left partial.
        if (!prepareRgbaFrame(frames[i], frames[0].width, frames[0].height, scale, out[i])) {
            out.clear();
            return false;
        }
    }
    return true;
}
