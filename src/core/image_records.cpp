#include "core/image_records.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/trace_log.h"

namespace ImageLimits {

bool fits(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
}

}  // namespace ImageLimits

bool isValidImage(const Image& image) {
    return image.data != nullptr && ImageLimits::fits(image.width, image.height);
}

bool isValidRgba8(const Image& image) { return image.format == PixelFormat::Rgba8 && isValidImage(image); }

SharedImage::SharedImage(SharedImage&& other) noexcept
    : image(std::exchange(other.image, Image{})),
      owner(std::move(other.owner)),
      durationMs(std::exchange(other.durationMs, -1)) {}

SharedImage& SharedImage::operator=(SharedImage&& other) noexcept {
    if (this == &other) return *this;
    image = std::exchange(other.image, Image{});
    owner = std::move(other.owner);
    durationMs = std::exchange(other.durationMs, -1);
    return *this;
}

void ensureRgba8(Image& image) {
    if (!image.data || image.format == PixelFormat::Rgba8) return;
    const bool coreConverts = image.mipmaps <= 1 && (image.format == PixelFormat::Grayscale ||
                                                     image.format == PixelFormat::GrayAlpha ||
                                                     image.format == PixelFormat::Rgb8);
    if (!coreConverts) {
        ImageOps::convert(image, PixelFormat::Rgba8);
        return;
    }
    if (image.width < 1 || image.height < 1) return;
    const size_t count = size_t(image.width) * size_t(image.height);
    auto* out = static_cast<uint8_t*>(std::malloc(count * 4));
    if (!out) return;
    const auto* in = static_cast<const uint8_t*>(image.data);
    switch (image.format) {
        case PixelFormat::Grayscale:
            for (size_t i = 0; i < count; ++i) {
                out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = in[i];
                out[i * 4 + 3] = 255;
            }
            break;
        case PixelFormat::GrayAlpha:
            for (size_t i = 0; i < count; ++i) {
                out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = in[i * 2];
                out[i * 4 + 3] = in[i * 2 + 1];
            }
            break;
        default:  // Rgb8
            for (size_t i = 0; i < count; ++i) {
                std::memcpy(out + i * 4, in + i * 3, 3);
                out[i * 4 + 3] = 255;
            }
            break;
    }
    std::free(image.data);
    image.data = out;
    image.format = PixelFormat::Rgba8;
    image.mipmaps = 1;
}

void shareImagePixels(SharedImage& target, Image& image) {
    // If the owner's control block cannot be allocated, shared_ptr frees the
    // buffer itself before throwing; clear the record first so it never dangles.
    const Image taken = std::exchange(image, Image{});
    target.owner = std::shared_ptr<void>(taken.data, [](void* pixels) { std::free(pixels); });
    target.image = taken;
    target.durationMs = -1;
}

namespace {

// Shares `image` into `target` when it is valid RGBA8 after conversion, else
// frees it. `image` is empty afterwards.
bool convertAndShare(SharedImage& target, Image& image) {
    if (isValidImage(image)) ensureRgba8(image);
    if (!isValidRgba8(image)) {
        ImageOps::unload(image);
        return false;
    }
    SharedImage staged;
    try {
        shareImagePixels(staged, image);
    } catch (const std::bad_alloc&) {
        return false;  // the buffer went with the failed owner
    }
    target = std::move(staged);
    return true;
}

}  // namespace

bool adoptImage(SharedImage& target, Image& image) {
    if (!image.data) {
        image = Image{};
        return false;
    }
    return convertAndShare(target, image);
}

bool copyToSharedImage(SharedImage& target, const Image& image) {
    if (!isValidImage(image)) return false;
    Image copy = ImageOps::copy(image);
    return convertAndShare(target, copy);
}

bool loadSharedImage(SharedImage& target, const std::string& path) {
    std::vector<uint8_t> bytes;
    Image decoded;
    if (FileData::load(path, bytes)) {
        // The type runs from the last dot; a path that starts with it has none.
        const size_t dot = path.rfind('.');
        if (dot != std::string::npos && dot != 0) {
            const std::string fileType = path.substr(dot);
            decoded = ImageOps::loadFromMemory(fileType.c_str(), bytes.data(), bytes.size());
        }
    }
    bytes = {};
    if (!isValidImage(decoded)) {
        TraceLog::warning("Image is invalid or exceeds Quorvel's 64-megapixel limit: %s", path.c_str());
        ImageOps::unload(decoded);
        return false;
    }
    return convertAndShare(target, decoded);
}

void moveSharedImage(SharedImage& target, SharedImage& source) { target = std::move(source); }

void resetSharedImage(SharedImage& image) { image = SharedImage{}; }

namespace {

void releaseImages(ProcessOutput& out) {
    // A 1:1 result may have been stored in both fields; free it once.
    if (out.cells.data == out.expanded.data) out.cells = Image{};
    ImageOps::unload(out.expanded);
    ImageOps::unload(out.cells);
}

}  // namespace

ProcessOutput::ProcessOutput(ProcessOutput&& other) noexcept
    : expanded(std::exchange(other.expanded, Image{})),
      cells(std::exchange(other.cells, Image{})),
      xEdges(std::move(other.xEdges)),
      yEdges(std::move(other.yEdges)),
      cellMask(std::move(other.cellMask)),
      hasTransparency(std::exchange(other.hasTransparency, false)),
      outlineFoundNothing(std::exchange(other.outlineFoundNothing, false)) {
    other.xEdges.clear();
    other.yEdges.clear();
    other.cellMask.clear();
}

ProcessOutput& ProcessOutput::operator=(ProcessOutput&& other) noexcept {
    if (this == &other) return *this;
    releaseImages(*this);
    expanded = std::exchange(other.expanded, Image{});
    cells = std::exchange(other.cells, Image{});
    xEdges = std::move(other.xEdges);
    yEdges = std::move(other.yEdges);
    cellMask = std::move(other.cellMask);
    other.xEdges.clear();
    other.yEdges.clear();
    other.cellMask.clear();
    hasTransparency = std::exchange(other.hasTransparency, false);
    outlineFoundNothing = std::exchange(other.outlineFoundNothing, false);
    return *this;
}

ProcessOutput::~ProcessOutput() { releaseImages(*this); }
