// File > Export More > "Look Sheet...": the active texture unprocessed and
// with each era look, side by side and labelled, written as one PNG after
// the save dialog closes. Built and written by the background export
// runner, so a large texture never stalls the window.
#pragma once

#include <memory>
#include <string>

#include "palettes/palette_library.h"
#include "platform/owned_image.h"

struct AppState;
struct TextureEntry;

namespace LookSheetExport {

// The texture's name without its image extension, made safe, then
// "_looks.png"; "texture_looks.png" when nothing is left.
std::string suggestedFileName(const TextureEntry& texture);

// The whole export; `blueNoise` is the Blue Noise dither's pattern (may be
// null or empty). False when nothing was started: no texture, an export
// already running, or the dialog cancelled. The status line reports the
// suggested file name, with the folder actually written to.
bool exportSheet(AppState& state, const PaletteLibrary& library, std::shared_ptr<const OwnedImage> blueNoise);

}  // namespace LookSheetExport
