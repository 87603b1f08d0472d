// Aseprite files of one frame, one layer and one cel: indexed colour whenever
// the image has at most 256 colours that allow it, RGBA otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace AsepriteEncoder {

// At most 65535 a side and 2^29 - 1 pixels.
bool sizeAllowed(int width, int height);

// The whole file, or an empty vector with a translated message stored
// through `message` when one is given.
std::vector<uint8_t> encodeAseprite(const Image& image, std::string* message = nullptr);

}  // namespace AsepriteEncoder
