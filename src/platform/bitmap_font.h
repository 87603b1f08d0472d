// The program's small bitmap font for text drawn into images (sheet labels).
// Printable ASCII in glyphs 7 pixels tall with 2-pixel descenders on a
// 10-pixel line; any other character is drawn as "?". Sizes scale the
// glyphs by whole factors of the 10-pixel base size.
#pragma once

#include <string>

#include "platform/image.h"

namespace BitmapFont {

constexpr int baseSize = 10;

// Pixel width of a UTF-8 text at that size, with `spacing` pixels between
// characters; 0 for an empty text. Invalid bytes count as one "?" each.
int measureText(const std::string& text, int fontSize, int spacing);

// Composites the text over an RGBA8 image, its line's top-left corner at
// (x, y); clipped to the image.
void drawText(Image& target, const std::string& text, int x, int y, int fontSize, int spacing, Color color);

// Whether the font has its own glyph for the code point.
bool hasGlyph(char32_t codePoint);

}  // namespace BitmapFont
