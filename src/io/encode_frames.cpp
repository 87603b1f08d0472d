#include "io/encode_frames.h"

#include <utility>

#include "core/image_records.h"
#include "core/image_resize.h"

bool isSupportedEncodeScale(int scale) { return scale == 1 || scale == 2 || scale == 4 || scale == 8; }

RgbaFrame::RgbaFrame(RgbaFrame&& other) noexcept
    : image(std::exchange(other.image, Image{})), owned(std::exchange(other.owned, false)) {}

RgbaFrame& RgbaFrame::operator=(RgbaFrame&& other) noexcept {
    if (this != &other) {
        if (owned) ImageOps::unload(image);
        image = std::exchange(other.image, Image{});
        owned = std::exchange(other.owned, false);
    }
    return *this;
}

RgbaFrame::~RgbaFrame() {
    if (owned) ImageOps::unload(image);
}

bool prepareRgbaFrame(const Image& frame, int width, int height, int scale, RgbaFrame& out) {
    out = RgbaFrame{};
    if (!frame.data || frame.width != width || frame.height != height || width < 1 || height < 1) return false;
    if (!isSupportedEncodeScale(scale)) return false;
    if (frame.format == PixelFormat::Rgba8 && scale == 1) {
        out.image = Image{frame.data, frame.width, frame.height, 1, PixelFormat::Rgba8};
        return true;
    }
    Image converted{};
    if (frame.format == PixelFormat::Rgba8) {
        converted = Image{frame.data, frame.width, frame.height, 1, PixelFormat::Rgba8};
    } else {
        converted = ImageOps::copy(frame);
        ensureRgba8(converted);
        if (!converted.data || converted.format != PixelFormat::Rgba8) {
            ImageOps::unload(converted);
            return false;
        }
        converted.mipmaps = 1;
    }
    const bool convertedIsCopy = converted.data != frame.data;
    if (scale == 1) {
        out.image = converted;
        out.owned = true;
        return true;
    }
    Image scaled = upscaleInteger(converted, scale);
    if (convertedIsCopy) ImageOps::unload(converted);
    if (!scaled.data) return false;
    out.image = scaled;
    out.owned = true;
    return true;
}

bool prepareRgbaFrames(const std::vector<Image>& frames, int scale, std::vector<RgbaFrame>& out) {
    out.clear();
    if (frames.empty()) return false;
    out.resize(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!prepareRgbaFrame(frames[i], frames[0].width, frames[0].height, scale, out[i])) {
            out.clear();
            return false;
        }
    }
    return true;
}
