// The interface's size unit. The UI fonts are 18 pixels at UI scale 1, and
// layout sizes are counted in eighteenths of the font size, so they follow
// the UI scale and the font together. Plain arithmetic: the rules below the
// UI layer and the widget kit share it.
#pragma once

namespace UiUnits {

// The UI fonts' size at UI scale 1.
constexpr float fontPixelsAtScaleOne = 18.0f;

// One unit at a font of `fontSize` pixels.
constexpr float unitForFontSize(float fontSize) { return fontSize / fontPixelsAtScaleOne; }

}  // namespace UiUnits
