#include "platform/jpeg_decode.h"

#include <turbojpeg.h>

#include <climits>
#include <memory>

#include "platform/image_limits.h"
#include "platform/pixel_memory.h"

namespace JpegDecode {

namespace {

struct HandleFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// Adobe CMYK is stored inverted, so each colour is the product of its ink
// and black values; rounded as stb_image did.
inline uint8_t inkTimesBlack(uint8_t ink, uint8_t black) {
    const unsigned t = unsigned(ink) * black + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

}  // namespace

bool hasSignature(const uint8_t* bytes, size_t size) {
    return bytes && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

Image decode(const uint8_t* bytes, size_t size) {
    Image image;
    if (!hasSignature(bytes, size) || size > ULONG_MAX) return image;
    std::unique_ptr<void, HandleFree> handle(tjInitDecompress());
    if (!handle) return image;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colorspace) != 0)
        return image;
    if (!ImageLimits::fits(width, height)) return image;

    const bool gray = colorspace == TJCS_GRAY;
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const int pixelFormat = gray ? TJPF_GRAY : (cmyk ? TJPF_CMYK : TJPF_RGB);
    const size_t decodedChannels = gray ? 1 : (cmyk ? 4 : 3);
    const size_t pixels = size_t(width) * size_t(height);
    auto* out = static_cast<uint8_t*>(PixelMemory::allocatePixels(pixels * decodedChannels));
    if (!out) return image;
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle.get(), bytes, static_cast<unsigned long>(size), out, width, 0, height, pixelFormat,
                      flags) != 0) {
        PixelMemory::releasePixels(out);
        return image;
    }
    if (cmyk) {
        // In place: each RGB triple is written at or before the CMYK it came from.
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* p = out + i * 4;
            const uint8_t c = p[0], m = p[1], y = p[2], k = p[3];
            uint8_t* q = out + i * 3;
            q[0] = inkTimesBlack(c, k);
            q[1] = inkTimesBlack(m, k);
            q[2] = inkTimesBlack(y, k);
        }
    }
    image.data = out;
    image.width = width;
    image.height = height;
    image.mipmaps = 1;
    image.format = gray ? PixelFormat::Grayscale : PixelFormat::Rgb8;
    return image;
}

}  // namespace JpegDecode
