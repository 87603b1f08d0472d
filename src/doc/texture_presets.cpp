#include "doc/texture_presets.h"

void applyPresetToTexture(const Preset& preset, TextureEntry& texture, const PaletteLibrary& library) {
    const bool ownPaletteSwitch = texture.settings.paletteEnabled;
    texture.settings = preset.settings;
    texture.recipeId = preset.id;
    if (!presetNamesPalette(preset)) {
        texture.settings.paletteEnabled = ownPaletteSwitch;
        return;
    }
    const int index = resolvePresetPalette(preset, library);
    texture.paletteIndex = index;
    texture.paletteId = index >= 0 ? library.palettes[size_t(index)].id : preset.paletteId;
}
