// File > Export More > "Look Sheet...": the active texture unprocessed and
// with each era look, side by side and labelled, written as one PNG after
// the save dialog closes. Built and written by the background export
// runner, so a large texture never stalls the window.
#pragma once

#include <memory>
#include <string>

#include "app/state/export_refs.h"
#include "palettes/palette_library.h"
#include "platform/owned_image.h"

struct TextureEntry;

namespace LookSheetExport {

// The texture's name without its image extension, made safe, then
// "_looks.png"; "texture_looks.png" when nothing is left.
std::string suggestedFileName(const TextureEntry& texture);

// The whole export of the document's active texture at the export scale;
// `blueNoise` is the Blue Noise dither's pattern (may be null or empty). The
// path is asked through the services' file dialogs. False when nothing was
// started: no texture, an export already running (`exportJob`), or the
// dialog cancelled. The status line reports the file written, with its
// folder.
bool exportSheet(ExportRefs exports, const PaletteLibrary& library, std::shared_ptr<const OwnedImage> blueNoise);

}  // namespace LookSheetExport
