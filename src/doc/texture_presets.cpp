/*
 * Copies a preset's settings and id into a texture, and resolves the preset's palette against the
 * library when the preset names one.
 */
#include "doc/texture_presets.h"

void applyPresetToTexture(const Preset& preset, TextureEntry& texture, const PaletteLibrary& library) {
    // The texture's palette switch is saved before the settings are overwritten, so a preset that
    // names no palette can give it back.
    const bool ownPaletteSwitch = texture.edit.settings.paletteEnabled;
    texture.edit.settings = preset.settings;
    texture.edit.recipeId = preset.id;
    if (!presetNamesPalette(preset)) {
        texture.edit.settings.paletteEnabled = ownPaletteSwitch;
        return;
    }
    const int index = resolvePresetPalette(preset, library);
    texture.edit.paletteIndex = index;
    // When the library has no match (a negative index), the preset's palette id is still recorded.
    texture.edit.paletteId = index >= 0 ? library.palettes[size_t(index)].id : preset.paletteId;
}
