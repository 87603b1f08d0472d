// Image files in the pixel layouts real model textures come in (RGB, RGBA,
// grey, grey + alpha, palette and 16-bit PNG, baseline and progressive
// JPEG), written in memory with libpng and TurboJPEG, with the RGBA8 picture
// each should decode to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_images.h"

namespace TextureLayouts {

enum class Layout { RgbPng, RgbaPng, GreyPng, GreyAlphaPng, PalettePng, Rgb16Png, BaselineJpeg, ProgressiveJpeg };

struct Case {
    Layout layout;
    const char* name;       // also a file stem
    const char* extension;  // ".png" or ".jpg"
    const char* mimeType;
    int tolerance;          // largest difference per sample after decoding: 0 but for JPEG
};

// Every layout, in the order above.
const std::vector<Case>& all();
const Case& caseOf(Layout layout);

// A busy 8-bit RGBA picture the layout can hold exactly (grey for the grey
// layouts, opaque for those without alpha, smooth for JPEG); `seed` varies it.
TestImage picture(Layout layout, int width, int height, uint32_t seed = 1);

// The picture's file bytes in the layout (16-bit samples are each byte
// repeated, so they narrow back to the picture).
std::vector<uint8_t> encode(Layout layout, const TestImage& picture);

// The largest difference per sample between two RGBA8 images of one size;
// 256 when the sizes or layouts differ.
int largestDifference(const Image& a, const Image& b);

}  // namespace TextureLayouts
