/*
 * Keeps textures' palette links consistent with the library: selectLibraryPalette points the
 * active texture at one library palette through an undoable edit, and repairPaletteReferences
 * resolves every texture's index again after the library's list changed, by id first.
 */
#include "app/document/palette_references.h"

#include "doc/document.h"
#include "app/document/settings_operations.h"

bool selectLibraryPalette(Document& document, int32_t& activePaletteIndex, PaletteLibrary& library, UndoHistory& undo,
                          int index) {
    // Without an active texture nothing is recorded; only the caller's index moves.
    if (!activeTextureEntry(document)) {
        activePaletteIndex = index;
        return false;
    }
    const bool valid = index >= 0 && size_t(index) < library.palettes.size();
    // An out-of-range index gives an empty id, so the texture holds only the index.
    const std::string id = valid ? library.palettes[size_t(index)].id : std::string();
    // Only the active texture is changed, as one undo step.
    return applyToTexturesWithUndo(document, activePaletteIndex, &undo, {document.activeTexture},
                                   [&](TextureEntry& texture) {
                                       texture.edit.settings.paletteEnabled = true;
                                       texture.edit.paletteIndex = index;
                                       texture.edit.paletteId = id;
                                   });
}

bool repairPaletteReferences(Document& document, int32_t& activePaletteIndex, const PaletteLibrary& library) {
    bool changed = false;
    const int count = int(library.palettes.size());
    for (const auto& entry : document.textures) {
        if (!entry) continue;
        TextureEntry& texture = *entry;
        const int old = texture.edit.paletteIndex;
        int now = old;
        if (!texture.edit.paletteId.empty()) {
            // The id wins: a still-valid old index is replaced by whatever index the id now has.
            now = library.indexOfId(texture.edit.paletteId);
        } else if (old < 0 || old >= count) {
            now = -1;
        }
        if (now == old) continue;
        texture.edit.paletteIndex = now;
        changed = true;
        // Old 3 and now -1 counts (lost); old 2 and now 5 does not, since the palette only moved
        // and needs no reprocessing.
        const bool foundOrLost = (old < 0) != (now < 0);
        if (!texture.edit.paletteId.empty() && texture.edit.settings.paletteEnabled && foundOrLost) {
            TextureRecords::queueProcessing(texture);
        }
    }
    const TextureEntry* active = activeTextureEntry(document);
    activePaletteIndex = active ? active->edit.paletteIndex : -1;
    return changed;
}
