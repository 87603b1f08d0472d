// The one still-image decode entry on untrusted bytes: the content picks
// libspng (PNG), TurboJPEG (JPEG), our BMP reader or stb_image (GIF); TGA has
// no signature, so each input is also decoded as a file named .tga (our
// reader for colour-mapped files, stb_image for others). One target reaches
// all of them; the row road reads JPEG through libjpeg's
// scanline decoder and must give the same verdict. Seeds:
// fuzz/corpus/image_decode_fuzz/.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/image_decode.h"
#include "platform/image_limits.h"
#include "scratch_file.h"

namespace {

void decodeAs(const uint8_t* data, size_t size, const char* typeHint, const std::string& scratch) {
    const DecodedImage decoded = decodeImageBytes(data, size, typeHint);
    if (decoded.image.empty() == decoded.message.empty()) __builtin_trap();
    if (!decoded.image.empty()) {
        const Image& image = decoded.image.image;
        if (!isValidImage(image) || ImageOps::dataSize(image) == 0) __builtin_trap();
    }

    // Row by row: the same verdict, every row once and in order.
    // The row road reads from a file.
    if (FuzzScratch::write(scratch, data, size)) {
        int width = 0, height = 0, nextRow = 0;
        const RgbaRowSink sink{[&](int w, int h) {
                                   width = w;
                                   height = h;
                                   return ImageLimits::fits(w, h);
                               },
                               [&](int y, const uint8_t*) {
                                   if (y != nextRow++ || y >= height) __builtin_trap();
                                   return true;
                               }};
        const bool rowsDecoded = decodeImageFileRows(scratch, sink) == DecodeFailure::None;
        if (rowsDecoded && nextRow != height) __builtin_trap();
        if (rowsDecoded != !decoded.image.empty()) __builtin_trap();
        (void)width;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string asSniffed = FuzzScratch::path("image_decode_fuzz", ".png");
    static const std::string asTga = FuzzScratch::path("image_decode_fuzz", ".tga");
    decodeAs(data, size, ".png", asSniffed);
    decodeAs(data, size, ".tga", asTga);
    return 0;
}
