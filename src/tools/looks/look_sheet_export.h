// File > Export More > "Look Sheet...": the active texture unprocessed and
// with each era look, side by side and labelled, written as one PNG after
// the save dialog closes. Built and written on the user-interface thread.
#pragma once

#include <string>

#include "palettes/palette_library.h"
#include "platform/image.h"

struct AppState;
struct TextureEntry;

namespace LookSheetExport {

// The texture's name without its image extension, made safe, then
// "_looks.png"; "texture_looks.png" when nothing is left.
std::string suggestedFileName(const TextureEntry& texture);

// The whole export; `blueNoise` is the Blue Noise dither's pattern (may be
// empty). Reports on the status line; the file name reported is the one
// written.
void exportSheet(AppState& state, const PaletteLibrary& library, const Image& blueNoise);

}  // namespace LookSheetExport
