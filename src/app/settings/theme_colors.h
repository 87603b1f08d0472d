// Colour maths of the themes: WCAG relative luminance and contrast ratios, a
// perceptual mix in OKLab, and the least change of a colour toward black or
// white that reaches a contrast. Colours are sRGB-encoded floats in 0..1.
#pragma once

namespace ThemeColors {

struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    bool operator==(const Rgb&) const = default;
};

// 0xRRGGBB as channels / 255.
Rgb fromHex(unsigned hex);

// 0.2126 R + 0.7152 G + 0.0722 B of the linearised channels.
float relativeLuminance(Rgb c);

// (lighter + 0.05) / (darker + 0.05): 1 to 21.
float contrastRatio(float luminanceA, float luminanceB);
float contrastBetween(Rgb a, Rgb b);

// a + (b - a) * t in OKLab, back to sRGB with each channel clamped to 0..1.
Rgb mixOklab(Rgb a, Rgb b, float t);

// fg unchanged when it already reaches `minimum` against bg; else fg moved
// (per sRGB channel) toward white or black, whichever contrasts more with bg
// (white on a tie), by the least amount found in 18 halvings that reaches it.
Rgb ensureContrast(Rgb fg, Rgb bg, float minimum);

// c with alpha a put over the background: bg + (c - bg) * a per channel.
Rgb over(Rgb c, float alpha, Rgb background);

}  // namespace ThemeColors
