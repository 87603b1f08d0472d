// Presets applied to a texture of the document.
#pragma once

#include "doc/texture_entry.h"
#include "palettes/palette_library.h"
#include "palettes/preset.h"

// The preset's settings and id into the texture, and its palette when it
// names one (else the texture keeps its palette and its palette switch).
void applyPresetToTexture(const Preset& preset, TextureEntry& texture, const PaletteLibrary& library);
