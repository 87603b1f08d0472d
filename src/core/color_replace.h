// Colour replacement on the cell image: up to eight rules, each swapping
// colours near a source colour (weighted RGB distance 2 dR^2 + 4 dG^2 +
// 3 dB^2, within tolerance x 765) for a target colour.
#pragma once

#include "core/palette_matcher.h"
#include "core/processing_settings.h"
#include "platform/image.h"

// In place, rows split over threads. Pixels with alpha 0 are skipped; alpha
// never changes. The first rule in list order whose tolerance reaches a
// pixel decides it. `hard` (or a zero tolerance) sets the target's RGB;
// otherwise the pixel moves towards the target by 1 - distance / (tolerance
// x 765). Rules with a negative tolerance are ignored. Nothing happens for
// an invalid or non-RGBA8 image or a null rule list.
void replaceColors(Image& image, const ColorReplaceRule* rules, int ruleCount, bool hard);

// The palette path's preparation: every rule's target becomes its nearest
// palette colour, stored back as byte / 255 so that replaceColors turns it
// into exactly that colour. Sources stay. Nothing for an empty palette.
void snapReplaceTargetsToPalette(ColorReplaceRule* rules, int ruleCount, const PaletteMatcher& palette);
