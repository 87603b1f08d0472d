#include "platform/jpeg_decode.h"

#include <turbojpeg.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h: the message codes, to tell memory from damage.
#include <jerror.h>

#include <climits>
#include <csetjmp>
#include <memory>
#include <vector>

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

// The facts both roads decide by, read by TurboJPEG: what it refuses here
// is refused by the row reader too.
struct Header {
    int width = 0;
    int height = 0;
    int colorspace = 0;
};

DecodeFailure readHeader(void* handle, const uint8_t* bytes, size_t size, Header& header) {
    int subsampling = 0;
    if (tjDecompressHeader3(handle, bytes, static_cast<unsigned long>(size), &header.width, &header.height,
                            &subsampling, &header.colorspace) != 0)
        return DecodeFailure::Damaged;
    if (header.width < 1 || header.height < 1) return DecodeFailure::Damaged;
    return ImageLimits::fits(header.width, header.height) ? DecodeFailure::None : DecodeFailure::TooLarge;
}

// TurboJPEG's scan limit (TJFLAG_LIMITSCANS), for the row reader.
constexpr int scanLimit = 500;

// libjpeg reports errors by calling back; they leave through longjmp, as
// TurboJPEG's own do. Warnings count as errors (TJFLAG_STOPONWARNING) and
// nothing is printed.
struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void stopDecoding(j_common_ptr info) { std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1); }

void stopOnWarning(j_common_ptr info, int level) {
    if (level < 0) stopDecoding(info);
}

void printNothing(j_common_ptr) {}

void limitScans(j_common_ptr info) {
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > scanLimit)
        stopDecoding(info);
}

// One row of CMYK to RGB; may run in place.
void cmykRowToRgb(const uint8_t* in, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        const uint8_t c = in[0], m = in[1], y = in[2], k = in[3];
        out[0] = inkTimesBlack(c, k);
        out[1] = inkTimesBlack(m, k);
        out[2] = inkTimesBlack(y, k);
    }
}

// libjpeg's records of one row-by-row decode; a zeroed record is valid to
// destroy even when creating the decoder failed.
struct RowDecoder {
    Failure failure;
    jpeg_progress_mgr progress;
    jpeg_decompress_struct info;
};

// Creates the decoder and runs the scanline loop; the caller destroys it.
// Everything it needs is made by the caller, and it holds no object with a
// destructor, because an error leaves it by longjmp.
DecodeFailure readScanlines(RowDecoder& decoder, const uint8_t* bytes, size_t size, const Header& header,
                            uint8_t* line, const DecodeRows& rows) {
    jpeg_decompress_struct& info = decoder.info;
    if (setjmp(decoder.failure.jump))
        return decoder.failure.manager.msg_code == JERR_OUT_OF_MEMORY ? DecodeFailure::OutOfMemory
                                                                      : DecodeFailure::Damaged;
    jpeg_create_decompress(&info);
    info.progress = &decoder.progress;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const bool gray = header.colorspace == TJCS_GRAY;
    const bool cmyk = header.colorspace == TJCS_CMYK || header.colorspace == TJCS_YCCK;
    info.out_color_space = gray ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_EXT_RGB);
    jpeg_start_decompress(&info);
    if (int(info.output_width) != header.width || int(info.output_height) != header.height)
        return DecodeFailure::Damaged;
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW target = line;
        if (jpeg_read_scanlines(&info, &target, 1) != 1) return DecodeFailure::Damaged;
        if (cmyk) cmykRowToRgb(line, header.width, line);
        if (!rows.row(y, line)) return DecodeFailure::Stopped;
    }
    jpeg_finish_decompress(&info);
    return DecodeFailure::None;
}

}  // namespace

bool hasSignature(const uint8_t* bytes, size_t size) {
    return bytes && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

DecodeFailure decode(const uint8_t* bytes, size_t size, OwnedImage& image) {
    image.reset();
    if (!hasSignature(bytes, size) || size > ULONG_MAX) return DecodeFailure::NotAnImage;
    std::unique_ptr<void, HandleFree> handle(tjInitDecompress());
    if (!handle) return DecodeFailure::OutOfMemory;
    Header header;
    if (const DecodeFailure failure = readHeader(handle.get(), bytes, size, header); failure != DecodeFailure::None)
        return failure;
    const int width = header.width, height = header.height, colorspace = header.colorspace;

    const bool gray = colorspace == TJCS_GRAY;
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const int pixelFormat = gray ? TJPF_GRAY : (cmyk ? TJPF_CMYK : TJPF_RGB);
    const size_t decodedChannels = gray ? 1 : (cmyk ? 4 : 3);
    const size_t pixels = size_t(width) * size_t(height);
    auto* out = static_cast<uint8_t*>(PixelMemory::allocatePixels(pixels * decodedChannels));
    if (!out) return DecodeFailure::OutOfMemory;
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle.get(), bytes, static_cast<unsigned long>(size), out, width, 0, height, pixelFormat,
                      flags) != 0) {
        PixelMemory::releasePixels(out);
        return DecodeFailure::Damaged;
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
    image.reset(Image{out, width, height, 1, gray ? PixelFormat::Grayscale : PixelFormat::Rgb8});
    return DecodeFailure::None;
}

DecodeFailure decodeRows(const uint8_t* bytes, size_t size, const DecodeRows& rows) {
    if (!hasSignature(bytes, size) || size > ULONG_MAX) return DecodeFailure::NotAnImage;
    Header header;
    {
        std::unique_ptr<void, HandleFree> handle(tjInitDecompress());
        if (!handle) return DecodeFailure::OutOfMemory;
        if (const DecodeFailure failure = readHeader(handle.get(), bytes, size, header); failure != DecodeFailure::None)
            return failure;
    }
    const bool gray = header.colorspace == TJCS_GRAY;
    const bool cmyk = header.colorspace == TJCS_CMYK || header.colorspace == TJCS_YCCK;
    if (!rows.begin(header.width, header.height, gray ? 1 : 3)) return DecodeFailure::Stopped;
    std::vector<uint8_t> line(size_t(header.width) * (gray ? 1 : (cmyk ? 4 : 3)));

    RowDecoder decoder{};
    Failure& failure = decoder.failure;
    jpeg_std_error(&failure.manager);
    failure.manager.error_exit = stopDecoding;
    failure.manager.emit_message = stopOnWarning;
    failure.manager.output_message = printNothing;
    decoder.progress.progress_monitor = limitScans;
    decoder.info.err = &failure.manager;
    // Also when a row callback throws.
    struct Destroy {
        jpeg_decompress_struct& info;
        ~Destroy() { jpeg_destroy_decompress(&info); }
    } destroy{decoder.info};
    return readScanlines(decoder, bytes, size, header, line.data(), rows);
}

}  // namespace JpegDecode
