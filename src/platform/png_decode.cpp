#include "platform/png_decode.h"

#include <spng.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/image_limits.h"
#include "platform/png_inflate.h"
#include "platform/png_unfilter.h"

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

// Where the PNG's bytes are: in memory, or in a file from an offset.
struct Source {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    FILE* file = nullptr;
    long start = 0;
};

// A libspng context on the source, from its start, with our limits.
Context open(const Source& source) {
    Context ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!ctx) return ctx;
    const int set = source.file ? (std::fseek(source.file, source.start, SEEK_SET) == 0
                                       ? spng_set_png_file(ctx.get(), source.file)
                                       : -1)
                                : spng_set_png_buffer(ctx.get(), source.bytes, source.size);
    if (set != 0) return Context();
    spng_set_image_limits(ctx.get(), uint32_t(ImageLimits::maxSide), uint32_t(ImageLimits::maxSide));
    spng_set_chunk_limits(ctx.get(), chunkLimit, chunkLimit);
    // stb_image checked neither chunk CRCs nor the zlib checksum; files it
    // read must keep reading.
    spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    return ctx;
}

// How the whole-stream road turns a file row into the row handed over.
enum class RowShape {
    Same,           // the file's own bytes
    GrayPlusAlpha,  // gray, alpha from tRNS
    GrayToRgba,     // gray, alpha from tRNS
    GrayAlphaToRgba,
    RgbPlusAlpha,   // alpha from tRNS
    PaletteToRgb,
    PaletteToRgba,
};

// What the whole-stream road needs of the header, read by libspng.
struct WholeLayout {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int samples = 0;  // per pixel in the file
    int channels = 0; // per pixel handed over
    RowShape shape = RowShape::Same;
    bool hasTrns = false;
    spng_trns trns{};
    uint8_t palette[256][4] = {};  // RGBA; indices past the palette are opaque black, as libspng gives them
};

// 8-bit samples of any colour type, or palette indices of 1 to 8 bits, not
// interlaced: the files the whole-stream road reads. Everything else (16
// bits, gray below 8 bits, interlaced) stays with libspng.
bool wholeStreamReads(const spng_ihdr& ihdr) {
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) return false;
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) return ihdr.bit_depth <= 8;
    return ihdr.bit_depth == 8;
}

int samplesPerPixel(int colorType) {
    switch (colorType) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;
    }
}

bool planWhole(spng_ctx* ctx, const spng_ihdr& ihdr, int channels, bool hasTrns, const spng_trns& trns,
               WholeLayout& layout) {
    layout.width = int(ihdr.width);
    layout.height = int(ihdr.height);
    layout.bitDepth = ihdr.bit_depth;
    layout.samples = samplesPerPixel(ihdr.color_type);
    layout.channels = channels;
    layout.hasTrns = hasTrns;
    layout.trns = trns;
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
            layout.shape = channels == 4 ? RowShape::GrayToRgba : (channels == 2 ? RowShape::GrayPlusAlpha : RowShape::Same);
            return true;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            layout.shape = channels == 4 ? RowShape::GrayAlphaToRgba : RowShape::Same;
            return true;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            layout.shape = channels == 4 ? RowShape::RgbPlusAlpha : RowShape::Same;
            return true;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
            layout.shape = RowShape::Same;
            return true;
        case SPNG_COLOR_TYPE_INDEXED: {
            spng_plte plte{};
            if (spng_get_plte(ctx, &plte) != 0) return false;
            for (int i = 0; i < 256; ++i) layout.palette[i][3] = 255;
            for (uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
                layout.palette[i][0] = plte.entries[i].red;
                layout.palette[i][1] = plte.entries[i].green;
                layout.palette[i][2] = plte.entries[i].blue;
            }
            if (hasTrns)
                for (uint32_t i = 0; i < trns.n_type3_entries && i < 256; ++i) layout.palette[i][3] = trns.type3_alpha[i];
            layout.shape = channels == 4 ? RowShape::PaletteToRgba : RowShape::PaletteToRgb;
            return true;
        }
        default: return false;
    }
}

// One unfiltered file row as the handed-over layout, with the values
// libspng gives: tRNS matches become alpha 0, palette indices expand.
void shapeRow(const WholeLayout& layout, const uint8_t* in, uint8_t* out) {
    const int width = layout.width;
    switch (layout.shape) {
        case RowShape::Same: break;
        case RowShape::GrayPlusAlpha:
            for (int x = 0; x < width; ++x) {
                out[2 * x] = in[x];
                out[2 * x + 1] = layout.hasTrns && in[x] == layout.trns.gray ? 0 : 255;
            }
            break;
        case RowShape::GrayToRgba:
            for (int x = 0; x < width; ++x) {
                uint8_t* p = out + 4 * x;
                p[0] = p[1] = p[2] = in[x];
                p[3] = layout.hasTrns && in[x] == layout.trns.gray ? 0 : 255;
            }
            break;
        case RowShape::GrayAlphaToRgba:
            for (int x = 0; x < width; ++x) {
                uint8_t* p = out + 4 * x;
                p[0] = p[1] = p[2] = in[2 * x];
                p[3] = in[2 * x + 1];
            }
            break;
        case RowShape::RgbPlusAlpha: {
            const spng_trns& t = layout.trns;
            for (int x = 0; x < width; ++x) {
                const uint8_t* q = in + 3 * x;
                uint8_t* p = out + 4 * x;
                p[0] = q[0];
                p[1] = q[1];
                p[2] = q[2];
                p[3] = layout.hasTrns && q[0] == t.red && q[1] == t.green && q[2] == t.blue ? 0 : 255;
            }
            break;
        }
        case RowShape::PaletteToRgb:
        case RowShape::PaletteToRgba: {
            const int depth = layout.bitDepth, perByte = 8 / depth, mask = (1 << depth) - 1;
            const int channels = layout.shape == RowShape::PaletteToRgba ? 4 : 3;
            for (int x = 0; x < width; ++x) {
                const int index = depth == 8 ? in[x] : (in[x / perByte] >> (8 - depth * (x % perByte + 1))) & mask;
                std::memcpy(out + size_t(x) * size_t(channels), layout.palette[index], size_t(channels));
            }
            break;
        }
    }
}

// What a libspng error says about the file.
DecodeFailure failureOf(int spngError) {
    switch (spngError) {
        case SPNG_EMEM: return DecodeFailure::OutOfMemory;
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT: return DecodeFailure::TooLarge;
        default: return DecodeFailure::Damaged;
    }
}

enum class WholeResult { Decoded, Stopped, NotHandled };

// The whole-stream road: inflate everything in one call, then unfilter and
// hand over row by row. NotHandled, before `begin` and with nothing held,
// whenever the streaming road should decide instead.
WholeResult decodeWhole(const Source& source, const WholeLayout& layout, const DecodeRows& rows) {
    const int bitsPerPixel = layout.samples * layout.bitDepth;
    const size_t rowBytes = (size_t(layout.width) * size_t(bitsPerPixel) + 7) / 8;
    const size_t stride = rowBytes + 1;
    const size_t inflatedBytes = stride * size_t(layout.height);
    if (PngInflate::bufferBytes(inflatedBytes, 0) > PngInflate::wholeStreamLimit) return WholeResult::NotHandled;
    const PngInflate::Buffer data = source.file ? PngInflate::inflateFromFile(source.file, source.start, inflatedBytes)
                                                : PngInflate::inflateFromMemory(source.bytes, source.size, inflatedBytes);
    if (!data) return WholeResult::NotHandled;
    const uint8_t* filtered = data.get();
    // libspng refuses an unknown filter type: so does this road, before any row goes out.
    for (int y = 0; y < layout.height; ++y)
        if (filtered[size_t(y) * stride] > 4) return WholeResult::NotHandled;

    const int bpp = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
    std::vector<uint8_t> rowsBuffer(rowBytes * 2, 0);
    uint8_t* above = rowsBuffer.data();  // zeros above the first row
    uint8_t* current = above + rowBytes;
    std::vector<uint8_t> shaped(layout.shape == RowShape::Same ? 0 : size_t(layout.width) * size_t(layout.channels));
    if (!rows.begin(layout.width, layout.height, layout.channels)) return WholeResult::Stopped;
    for (int y = 0; y < layout.height; ++y) {
        const uint8_t* row = filtered + size_t(y) * stride;
        PngUnfilter::unfilterRow(row[0], row + 1, above, current, rowBytes, bpp);
        const uint8_t* out = current;
        if (layout.shape != RowShape::Same) {
            shapeRow(layout, current, shaped.data());
            out = shaped.data();
        }
        if (!rows.row(y, out)) return WholeResult::Stopped;
        std::swap(above, current);
    }
    return WholeResult::Decoded;
}

DecodeFailure decode(const Source& source, const DecodeRows& rows, bool asRgba8) {
    Context ctx = open(source);
    if (!ctx) return source.file ? DecodeFailure::Unreadable : DecodeFailure::OutOfMemory;
    spng_ihdr ihdr{};
    if (const int error = spng_get_ihdr(ctx.get(), &ihdr)) return failureOf(error);
    if (!ImageLimits::fits(int64_t(ihdr.width), int64_t(ihdr.height))) return DecodeFailure::TooLarge;
    spng_trns trns{};
    const bool hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
    const int width = int(ihdr.width), height = int(ihdr.height);
    // libspng's own RGBA8 expansion of 8-bit and smaller samples is the one
    // ensureRgba8 makes of the layout; 16-bit ones keep the narrowing above.
    const bool direct = asRgba8 && ihdr.bit_depth <= 8;
    const int channels = direct ? 4 : layoutChannels(ihdr, hasTrns);
    const int format = direct ? int(SPNG_FMT_RGBA8) : decodeFormat(ihdr, channels);

    if (wholeStreamReads(ihdr)) {
        auto layout = std::make_unique<WholeLayout>();
        if (planWhole(ctx.get(), ihdr, channels, hasTrns, trns, *layout)) {
            const WholeResult result = decodeWhole(source, *layout, rows);
            if (result == WholeResult::Decoded) return DecodeFailure::None;
            if (result == WholeResult::Stopped) return DecodeFailure::Stopped;
        }
        // The streaming road starts again from the first byte.
        ctx = open(source);
        if (!ctx) return source.file ? DecodeFailure::Unreadable : DecodeFailure::OutOfMemory;
        if (const int error = spng_get_ihdr(ctx.get(), &ihdr)) return failureOf(error);
    }

    size_t imageBytes = 0;
    if (const int error = spng_decoded_image_size(ctx.get(), format, &imageBytes)) return failureOf(error);
    const size_t rowBytes = imageBytes / size_t(height);

    if (!rows.begin(width, height, channels)) return DecodeFailure::Stopped;
    std::vector<uint8_t> narrowed(size_t(width) * size_t(channels));
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        // Passes fill rows out of order: the whole image is decoded first.
        std::vector<uint8_t> whole(imageBytes);
        if (const int error = spng_decode_image(ctx.get(), whole.data(), whole.size(), format, SPNG_DECODE_TRNS))
            return failureOf(error);
        for (int y = 0; y < height; ++y) {
            narrowRow(whole.data() + size_t(y) * rowBytes, format, width, channels, narrowed.data());
            if (!rows.row(y, narrowed.data())) return DecodeFailure::Stopped;
        }
        return DecodeFailure::None;
    }
    if (const int error = spng_decode_image(ctx.get(), nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        return failureOf(error);
    std::vector<uint8_t> decoded(rowBytes);
    for (int y = 0; y < height; ++y) {
        const int status = spng_decode_row(ctx.get(), decoded.data(), decoded.size());
        // The last row reports the end of the image.
        if (status != 0 && !(status == SPNG_EOI && y == height - 1)) return failureOf(status);
        narrowRow(decoded.data(), format, width, channels, narrowed.data());
        if (!rows.row(y, narrowed.data())) return DecodeFailure::Stopped;
    }
    return DecodeFailure::None;
}

}  // namespace

bool hasSignature(const uint8_t* bytes, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes && size >= 8 && std::memcmp(bytes, signature, 8) == 0;
}

size_t workingBytes(const uint8_t* head, size_t size) {
    if (!hasSignature(head, size) || size < 33 || std::memcmp(head + 12, "IHDR", 4) != 0) return 0;
    auto read32 = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    spng_ihdr ihdr{};
    ihdr.width = read32(16);
    ihdr.height = read32(20);
    ihdr.bit_depth = head[24];
    ihdr.color_type = head[25];
    ihdr.interlace_method = head[28];
    if (!ImageLimits::fits(int64_t(ihdr.width), int64_t(ihdr.height)) || ihdr.bit_depth > 16) return 0;
    const size_t rowBytes = (size_t(ihdr.width) * size_t(samplesPerPixel(ihdr.color_type)) * ihdr.bit_depth + 7) / 8;
    if (!wholeStreamReads(ihdr)) return rowBytes * 4;  // libspng's rows
    const size_t inflated = (rowBytes + 1) * size_t(ihdr.height);
    const size_t whole = PngInflate::bufferBytes(inflated, 0);
    return whole <= PngInflate::wholeStreamLimit ? whole : rowBytes * 4;
}

DecodeFailure decodeBytes(const uint8_t* bytes, size_t size, const DecodeRows& rows) {
    if (!hasSignature(bytes, size)) return DecodeFailure::NotAnImage;
    return decode(Source{bytes, size, nullptr, 0}, rows, false);
}

DecodeFailure decodeFile(FILE* file, const DecodeRows& rows, bool asRgba8) {
    if (!file) return DecodeFailure::Unreadable;
    const long start = std::ftell(file);
    if (start < 0) return DecodeFailure::Unreadable;
    return decode(Source{nullptr, 0, file, start}, rows, asRgba8);
}

}  // namespace PngDecode
