// Colour conversions shared by palette matching, palette generation and the
// palette editor: OKLab in single precision, HSV, hex text. Pure functions,
// safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/vec3.h"

struct Oklab {
    float L = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
};

// Hue in degrees (0 <= h < 360), saturation and value 0..1.
struct Hsv {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
};

struct LinearInGamut {
    Vec3 linear;  // linear sRGB, neither clamped nor encoded
    bool inGamut = false;
};

// A 0..1 value as a byte, rounded; below 0 and NaN give 0, above 1 gives 255.
uint8_t unitToByte(float v);

// Cube root by a bit-level guess and two Halley steps; 0 for x <= 0.
float fastCbrt(float x);

// The two halves of the OKLab transform: linear sRGB to cube-rooted cone
// responses (l', m', s'), and those to L, a, b. Exposed so that code bounding
// OKLab boxes does the very same arithmetic as oklabFromSrgb8.
Vec3 oklabConeRootsFromLinear(float r, float g, float b);
Oklab oklabFromConeRoots(const Vec3& lms);

// From 0..255 channel values through the sRGB-to-linear table.
Oklab oklabFromSrgb8(int r, int g, int b);
// Float channels on the 0..255 scale, each rounded half up and clamped first.
Oklab oklabFromSrgbFloat(float r, float g, float b);
// Linear sRGB.
Vec3 srgbFromOklab(const Oklab& lab);
// (L, k cosH, k sinH) to linear sRGB; in gamut when every channel lies in
// -0.001..1.001.
LinearInGamut oklchToLinear(float L, float k, float cosH, float sinH);

Hsv rgbToHsv(Color color);
Color hsvToRgb(const Hsv& hsv, uint8_t alpha);

// "#RRGGBB" for an opaque colour, else "#RRGGBBAA"; upper-case digits.
std::string colorToHex(Color color);

// Same length and the same RGBA at every position.
bool samePaletteColors(const std::vector<Color>& a, const std::vector<Color>& b);
