// The one way the program turns an image file into pixels. Every still-image
// reader (batch inputs, shared document images, the blue-noise table, image
// palettes) goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/owned_image.h"

// The decoded pixels in the file's own layout (formats 1, 2, 4 or 7, one
// level, always within ImageLimits), or no pixels and the translated reason.
struct DecodedImage {
    OwnedImage image;
    std::string message;  // empty on success
};

// Decodes PNG, JPG/JPEG, BMP, TGA or a GIF's first frame picked by
// `typeHint`, the extension with its dot (".png", any case). Fails for an
// unknown type, damaged data or a header beyond ImageLimits.
DecodedImage decodeImageBytes(const uint8_t* bytes, size_t size, const std::string& typeHint);

// Reads the whole file and decodes it with the type from the path's last
// dot; a path without a dot, or whose only dot starts it, has no type.
DecodedImage decodeImageFile(const std::string& path);
