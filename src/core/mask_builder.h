// The processing mask: one byte per pixel of the image it is built on, 255
// where later stages may change the pixel and 0 where they may not.
#pragma once

#include <cstdint>
#include <vector>

#include "core/processing_settings.h"
#include "platform/image.h"

// Reads the image's alpha or brightness, or the separate mask image (which
// must already have the image's size), against "maskThreshold", inverted by
// "maskInvert". Empty when masking is off, the image has no pixels, the mask
// image is needed but absent or of another size, or a conversion fails.
std::vector<uint8_t> buildMaskFromImage(const Image& image, const ProcessingSettings& settings,
                                        const Image* maskImage);
