#include "platform/image_decode.h"

#include <vector>

#include "platform/image_limits.h"
#include "platform/text.h"

namespace {

DecodedImage failed() {
    DecodedImage result;
    result.message = tr("Could not read the image.");
    return result;
}

}  // namespace

DecodedImage decodeImageBytes(const uint8_t* bytes, size_t size, const std::string& typeHint) {
    DecodedImage result;
    result.image.reset(ImageOps::loadFromMemory(typeHint.c_str(), bytes, size));
    // The header was bounded before decoding; the pixels are checked too so
    // callers can rely on the limits.
    if (!isValidImage(result.image.image)) return failed();
    return result;
}

DecodedImage decodeImageFile(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) return failed();
    std::vector<uint8_t> bytes;
    if (!FileData::load(path, bytes)) return failed();
    return decodeImageBytes(bytes.data(), bytes.size(), path.substr(dot));
}
