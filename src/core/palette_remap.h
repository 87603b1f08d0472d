// The undithered palette step: every visible pixel moves to its nearest
// palette colour, or part of the way there.
#pragma once

#include "core/palette_matcher.h"
#include "platform/image.h"

// In place, rows split over threads. Pixels with alpha 0 keep all four
// channels; others take the palette colour's RGB with their own alpha,
// blended from the old colour when strength is below 1. Does nothing for an
// invalid or non-RGBA8 image, an empty palette or strength <= 0.
void remapToPaletteParallel(Image& image, const PaletteMatcher& matcher, float strength);

// The same for `width` pixels of one row, on the calling thread.
void remapRowToPalette(uint8_t* pixels, int width, const PaletteMatcher& matcher, float strength);
