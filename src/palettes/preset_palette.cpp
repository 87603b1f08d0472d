// Presets and the palette library: resolving a preset's palette and filling
// palette references from the library.
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"

namespace {

// With a null palette all three strings are cleared. A Replace in savePreset relies on this to
// drop an old palette reference.
void setPaletteStrings(Preset& preset, const Palette* palette) {
    preset.paletteId = palette ? palette->id : std::string();
    preset.paletteName = palette ? palette->name : std::string();
    preset.paletteFilename = palette ? palette->filename : std::string();
}

}  // namespace

bool presetNamesPalette(const Preset& preset) {
    return !preset.paletteId.empty() || !preset.paletteName.empty() || !preset.paletteFilename.empty() ||
           preset.paletteIndex >= 0;
}

// Tries id, then file name, then name, taking the first that the library finds. The stored index
// is used only when all three strings are empty. A preset whose named palette is gone gets -1
// rather than whatever now sits at its old index.
int resolvePresetPalette(const Preset& preset, const PaletteLibrary& library) {
    if (const int i = library.indexOfId(preset.paletteId); i >= 0) return i;
    if (const int i = library.indexOfFilename(preset.paletteFilename); i >= 0) return i;
    if (const int i = library.indexOfName(preset.paletteName); i >= 0) return i;
    if (!preset.paletteId.empty() || !preset.paletteFilename.empty() || !preset.paletteName.empty()) return -1;
    // An index past the end of the library, or -1, gives -1.
    const bool valid = preset.paletteIndex >= 0 && size_t(preset.paletteIndex) < library.palettes.size();
    return valid ? preset.paletteIndex : -1;
}

void PresetStore::addPreset(const std::string& name, const ProcessingSettings& settings, const Palette* palette,
                            int paletteIndex) {
    Preset preset;
    // The id is the name's slug, made unique: "Warm Tones" becomes "warm-tones", or "warm-tones-2"
    // when that is taken.
    preset.id = uniquePresetId(presets, makeSlug(name));
    preset.name = name;
    preset.settings = settings;
    preset.paletteIndex = paletteIndex;
    if (palette) setPaletteStrings(preset, palette);
    presets.push_back(std::move(preset));
}

PresetSaveOutcome PresetStore::savePreset(const std::string& name, const ProcessingSettings& settings,
                                          const Palette* palette, int paletteIndex, const NameClashCallback& onClash) {
    const std::string trimmed = trimText(name);
    if (trimmed.empty()) return PresetSaveOutcome::BlankName;
    Preset* existing = nullptr;
    // Names must match exactly after trimming; the first match is the one replaced.
    for (Preset& p : presets) {
        if (p.name == trimmed) {
            existing = &p;
            break;
        }
    }
    if (!existing) {
        addPreset(trimmed, settings, palette, paletteIndex);
        return PresetSaveOutcome::Added;
    }
    // Without a callback a clash changes nothing.
    switch (onClash ? onClash(trimmed) : NameClash::Cancel) {
        case NameClash::KeepBoth:
            addPreset(uniquePresetName(trimmed), settings, palette, paletteIndex);
            return PresetSaveOutcome::Added;
        case NameClash::Replace:
            // Replace keeps the existing preset's id and name and overwrites only its settings and
            // palette reference.
            existing->settings = settings;
            existing->paletteIndex = paletteIndex;
            setPaletteStrings(*existing, palette);
            return PresetSaveOutcome::Replaced;
        case NameClash::Cancel: break;
    }
    return PresetSaveOutcome::Cancelled;
}

bool PresetStore::refreshPaletteRefs(const PaletteLibrary& library) {
    bool changed = false;
    for (Preset& preset : presets) {
        // Only presets without a palette id are filled. A palette name or file name that is
        // already set is kept, even if the library's differs.
        if (!preset.paletteId.empty()) continue;
        const int index = resolvePresetPalette(preset, library);
        if (index < 0) continue;
        const Palette& palette = library.palettes[size_t(index)];
        preset.paletteId = palette.id;
        if (preset.paletteName.empty()) preset.paletteName = palette.name;
        if (preset.paletteFilename.empty()) preset.paletteFilename = palette.filename;
        changed = true;
    }
    return changed;
}
