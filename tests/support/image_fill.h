// Test images filled from a function of the pixel position.
#pragma once

#include <functional>

#include "support/owned_image.h"

// An RGBA8 image whose pixel (x, y) is fill(x, y).
inline TestImage makeRgbaImage(int width, int height, const std::function<Color(int, int)>& fill) {
    TestImage out(width, height, Color{});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.at(x, y) = fill(x, y);
    return out;
}

inline TestImage makeSolidImage(int width, int height, Color color) { return TestImage(width, height, color); }
