// The palette row of the Batch and Batch Rules windows: a combo of every
// library palette (clipped) with one first entry meaning "no palette of its
// own". The choice is held by palette id, so palettes added or deleted
// before it in the sorted list leave it alone.
#pragma once

#include <string>

struct PaletteLibrary;

namespace BatchPaletteCombo {

// `paletteId` is the current choice: empty for the first entry, whose text
// `noneLabel` is translated here; an id no palette has shows "Palette
// missing". True when the user chose an entry: its library index in
// `chosen`, -1 for the first entry.
bool draw(const char* id, const std::string& paletteId, const PaletteLibrary& library, const char* noneLabel,
          int& chosen);

}  // namespace BatchPaletteCombo
