#include "io/encode_image.h"

#include "io/aseprite_encoder.h"
#include "io/png_encoder.h"
#include "io/tim_encoder.h"
#include "platform/text.h"

namespace ExportFormat {

std::vector<uint8_t> encodeImage(const Image& image, int format, std::string* message) {
    switch (format) {
        case IndexedPng: return encodeIndexedPng(image, message);
        case Tim: return TimEncoder::encodeTim(image, message);
        case Aseprite: return AsepriteEncoder::encodeAseprite(image, message);
        default: break;
    }
    std::vector<uint8_t> png = encodePngRgba(image);
    if (png.empty() && message) *message = tr("The image could not be encoded.");
    return png;
}

}  // namespace ExportFormat
