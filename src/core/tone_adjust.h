// Tone and colour stages run on the full-resolution source before the
// downscale: levels, hue rotation and the colour adjustments (brightness,
// contrast, exposure, saturation, tint). Each changes an RGBA8 image in place
// and leaves anything that is not a valid RGBA8 image untouched.
#pragma once

#include <cstdint>

#include "platform/image.h"

struct ProcessingSettings;

namespace ToneAdjust {

// 2^x by a degree-6 polynomial on the fraction; good to about 2e-6 relative.
float fastExp2(float x);

// log2(t) for t in (0, 1) by a short atanh series around sqrt(1/2).
float fastLog2(float t);

// Integer part of clamp(x, 0, 1) * 255 + 0.5; NaN gives 0.
uint8_t to8(float x);

// The 256-entry levels table (black point, white point, gamma).
void buildLevelsTable(float blackPoint, float whitePoint, float gamma, uint8_t table[256]);

}  // namespace ToneAdjust

// Maps R, G and B of every pixel with alpha other than 0 through the levels
// table. Row-parallel.
void applyLevels(Image& image, float blackPoint, float whitePoint, float gamma);

// Rotates the hue of every pixel with alpha other than 0 by `degrees`,
// keeping its largest and smallest channel. Grey pixels do not change; a
// shift that is not a finite number changes nothing. Row-parallel.
void applyHueShift(Image& image, float degrees);

// Tone curve (exposure in stops, brightness, contrast), saturation and tint
// of `settings` on every pixel, transparent ones included; alpha never
// changes. No other field of `settings` is read.
void applyColorAdjustments(Image& image, const ProcessingSettings& settings);
