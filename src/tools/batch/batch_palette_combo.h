// The palette row of the Batch and Batch Rules windows: a combo of every
// library palette (clipped) with one first entry meaning "no palette of its
// own" (index -1).
#pragma once

struct PaletteLibrary;

namespace BatchPaletteCombo {

// `noneLabel` is the first entry's text, translated here.
void draw(const char* id, int& paletteIndex, const PaletteLibrary& library, const char* noneLabel);

}  // namespace BatchPaletteCombo
