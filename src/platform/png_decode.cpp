#include "platform/png_decode.h"

#include <spng.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/image_limits.h"

namespace PngDecode {

namespace {

// No ancillary chunk the program reads is anywhere near this; a file made of
// huge text chunks is refused instead of cached.
constexpr size_t chunkLimit = size_t(64) << 20;

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// The channel count stb_image gave for this header: palettes and tRNS expand
// to RGB(A), a tRNS on gray gives gray + alpha.
int layoutChannels(const spng_ihdr& ihdr, bool hasTrns) {
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE: return hasTrns ? 2 : 1;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR:
        case SPNG_COLOR_TYPE_INDEXED: return hasTrns ? 4 : 3;
        default: return 4;
    }
}

// What libspng is asked for: its gray formats take gray files only (not
// gray + alpha ones), and 16-bit samples are narrowed here, by their high
// byte, as stb_image did.
int decodeFormat(const spng_ihdr& ihdr, int channels) {
    const bool wide = ihdr.bit_depth == 16;
    if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE)
        return wide ? SPNG_FMT_GA16 : (channels == 1 ? SPNG_FMT_G8 : SPNG_FMT_GA8);
    return wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
}

int formatChannels(int format) {
    switch (format) {
        case SPNG_FMT_G8: return 1;
        case SPNG_FMT_GA8:
        case SPNG_FMT_GA16: return 2;
        default: return 4;
    }
}

// One decoded row in `format` to `channels` bytes per pixel: high bytes of
// 16-bit samples; gray + alpha from RGBA takes red and alpha, gray from gray
// + alpha the gray, RGB from RGBA drops the alpha.
void narrowRow(const uint8_t* in, int format, int width, int channels, uint8_t* out) {
    const int inChannels = formatChannels(format);
    const bool wide = format == SPNG_FMT_GA16 || format == SPNG_FMT_RGBA16;
    if (!wide && inChannels == channels) {
        std::memcpy(out, in, size_t(width) * size_t(channels));
        return;
    }
    int source[4] = {0, 1, 2, 3};
    if (channels == 2 && inChannels == 4) source[1] = 3;
    for (int x = 0; x < width; ++x) {
        const size_t from = size_t(x) * size_t(inChannels);
        uint8_t* to = out + size_t(x) * size_t(channels);
        if (wide) {
            const auto* samples = reinterpret_cast<const uint16_t*>(in);  // host order
            for (int c = 0; c < channels; ++c) to[c] = uint8_t(samples[from + size_t(source[c])] >> 8);
        } else {
            for (int c = 0; c < channels; ++c) to[c] = in[from + size_t(source[c])];
        }
    }
}

bool decode(spng_ctx* ctx, const DecodeRows& rows, bool asRgba8) {
    spng_set_image_limits(ctx, uint32_t(ImageLimits::maxSide), uint32_t(ImageLimits::maxSide));
    spng_set_chunk_limits(ctx, chunkLimit, chunkLimit);
    // stb_image checked neither chunk CRCs nor the zlib checksum; files it
    // read must keep reading.
    spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);

    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx, &ihdr) != 0) return false;
    if (!ImageLimits::fits(int64_t(ihdr.width), int64_t(ihdr.height))) return false;
    spng_trns trns{};
    const bool hasTrns = spng_get_trns(ctx, &trns) == 0;
    const int width = int(ihdr.width), height = int(ihdr.height);
    // libspng's own RGBA8 expansion of 8-bit and smaller samples is the one
    // ensureRgba8 makes of the layout; 16-bit ones keep the narrowing above.
    const bool direct = asRgba8 && ihdr.bit_depth <= 8;
    const int channels = direct ? 4 : layoutChannels(ihdr, hasTrns);
    const int format = direct ? int(SPNG_FMT_RGBA8) : decodeFormat(ihdr, channels);
    size_t imageBytes = 0;
    if (spng_decoded_image_size(ctx, format, &imageBytes) != 0) return false;
    const size_t rowBytes = imageBytes / size_t(height);

    if (!rows.begin(width, height, channels)) return false;
    std::vector<uint8_t> narrowed(size_t(width) * size_t(channels));
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        // Passes fill rows out of order: the whole image is decoded first.
        std::vector<uint8_t> whole(imageBytes);
        if (spng_decode_image(ctx, whole.data(), whole.size(), format, SPNG_DECODE_TRNS) != 0) return false;
        for (int y = 0; y < height; ++y) {
            narrowRow(whole.data() + size_t(y) * rowBytes, format, width, channels, narrowed.data());
            if (!rows.row(y, narrowed.data())) return false;
        }
        return true;
    }
    if (spng_decode_image(ctx, nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) return false;
    std::vector<uint8_t> decoded(rowBytes);
    for (int y = 0; y < height; ++y) {
        const int status = spng_decode_row(ctx, decoded.data(), decoded.size());
        // The last row reports the end of the image.
        if (status != 0 && !(status == SPNG_EOI && y == height - 1)) return false;
        narrowRow(decoded.data(), format, width, channels, narrowed.data());
        if (!rows.row(y, narrowed.data())) return false;
    }
    return true;
}

}  // namespace

bool hasSignature(const uint8_t* bytes, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes && size >= 8 && std::memcmp(bytes, signature, 8) == 0;
}

bool decodeBytes(const uint8_t* bytes, size_t size, const DecodeRows& rows) {
    if (!hasSignature(bytes, size)) return false;
    Context ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!ctx || spng_set_png_buffer(ctx.get(), bytes, size) != 0) return false;
    return decode(ctx.get(), rows, false);
}

bool decodeFile(FILE* file, const DecodeRows& rows, bool asRgba8) {
    Context ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!file || !ctx || spng_set_png_file(ctx.get(), file) != 0) return false;
    return decode(ctx.get(), rows, asRgba8);
}

}  // namespace PngDecode
