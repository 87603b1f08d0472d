/*
 * Sends a still image to the encoder for its export format and turns a failed PNG encode into a
 * message for the user.
 */
#include "io/encode_image.h"

#include "io/aseprite_encoder.h"
#include "io/png_encoder.h"
#include "io/tim_encoder.h"
#include "platform/image_limits.h"
#include "platform/pixel_memory.h"
#include "platform/text.h"

namespace ExportEncoding {

std::vector<uint8_t> encodeImage(const Image& image, ExportFormat format, std::string* message) {
    // Indexed PNG, TIM and Aseprite return their own bytes and messages. Png, and any value
    // outside the enum, leave the switch and are written as plain RGBA PNG.
    switch (format) {
        case ExportFormat::IndexedPng: return encodeIndexedPng(image, message);
        case ExportFormat::Tim: return TimEncoder::encodeTim(image, message);
        case ExportFormat::Aseprite: return AsepriteEncoder::encodeAseprite(image, message);
        case ExportFormat::Png: break;
    }
    std::vector<uint8_t> png = encodePngRgba(image);
    // A valid image fails to encode only when the encoder's buffers could not be had.
    if (png.empty() && message)
        *message = isValidRgba8(image) ? PixelMemory::outOfMemoryText(PixelMemory::Stage::Exporting)
                                       : tr("The image could not be encoded.");
    return png;
}

}  // namespace ExportEncoding
