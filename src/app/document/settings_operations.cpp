/*
 * Edits the processing settings of a document's textures, with every change going through
 * applyToTexturesWithUndo. That function snapshots each listed texture before and after an
 * assignment and skips textures the assignment left unchanged. It marks the changed ones for
 * reprocessing or saving and records them as one undo step. Presets, resets, settings slots, the
 * pixel-size keys and the per-texture switches are assignments passed to it. Reset all, store and
 * recall wrap their work in an undo group. After any change, the active palette index is refreshed
 * from the active texture.
 */
#include "app/document/settings_operations.h"

#include <algorithm>

#include "app/state/gpu_texture_cache.h"
#include "app/state/status_prompts.h"
#include "app/document/undo_commands.h"
#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "doc/texture_presets.h"
#include "io/export_options.h"
#include "gpu/texture_upload.h"
#include "gpu/window.h"
#include "platform/text.h"

namespace {

// Every index from 0 to size-1; indices for which textureEntryAt gives nothing are skipped by
// applyToTexturesWithUndo.
std::vector<int> allTextureIndices(const Document& document) {
    std::vector<int> indices(document.textures.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = int(i);
    return indices;
}

std::vector<int> activeOnly(const Document& document) { return {document.activeTexture}; }

bool slotHolds(const SettingsSlot& slot, const TextureEntry& texture) {
    // A slot holds the texture's edit when the settings, palette id and recipe id match; the
    // palette index counts only when the slot has no palette id.
    if (!settingsEqual(slot.settings, texture.edit.settings) || slot.paletteId != texture.edit.paletteId) return false;
    if (slot.paletteId.empty() && slot.paletteIndex != texture.edit.paletteIndex) return false;
    return slot.recipeId == texture.edit.recipeId;
}

// The first name the preset keeps for its palette.
const std::string& presetPaletteName(const Preset& preset) {
    // Falls back from the palette's display name to its file name and then to its id, for the
    // "Palette not found" warning.
    if (!preset.paletteName.empty()) return preset.paletteName;
    if (!preset.paletteFilename.empty()) return preset.paletteFilename;
    return preset.paletteId;
}

}  // namespace

bool applyToTexturesWithUndo(Document& document, int32_t& activePaletteIndex, UndoHistory* history,
                             const std::vector<int>& indices, const TextureAssignment& assign) {
    std::vector<EditRecord> records;
    for (int index : indices) {
        TextureEntry* texture = textureEntryAt(document, index);
        if (!texture) continue;
        // The assignment runs between two snapshots; the pair becomes this index's undo record.
        EditSnapshot before = makeEditSnapshot(*texture);
        assign(*texture);
        EditRecord record{index, std::move(before), makeEditSnapshot(*texture)};
        // A texture the assignment left as it was adds no record and is not marked.
        if (editRecordUnchanged(record)) continue;
        markTextureChanged(
            document, *texture,
            editSnapshotsDiffer(record.before, record.after) ? TextureChange::Processed : TextureChange::SavedOnly);
        records.push_back(std::move(record));
    }
    // Nothing changed: no undo step, no palette update, and false is returned.
    if (records.empty()) return false;
    if (const TextureEntry* active = activeTextureEntry(document)) activePaletteIndex = active->edit.paletteIndex;
    // All textures changed by this call go into a single recordEdits step; with a null history,
    // the changes are made without undo.
    if (history) recordEdits(*history, std::move(records));
    return true;
}

bool applyPresetToTextures(TextureEditRefs refs, const PaletteLibrary& library, const std::vector<int>& indices,
                           const Preset& preset) {
    const bool changed =
        applyToTexturesWithUndo(refs.document, refs.activePaletteIndex, &refs.history, indices,
                                [&](TextureEntry& texture) { applyPresetToTexture(preset, texture, library); });
    // Warns only after a change, when the preset names a palette the library cannot resolve; the
    // other settings are still applied.
    if (changed && presetNamesPalette(preset) && resolvePresetPalette(preset, library) < 0)
        setStatus(refs.status, formatText("Palette not found: %s", presetPaletteName(preset).c_str()),
                  StatusKind::Warning);
    return changed;
}

bool applyLookToTexture(TextureEditRefs refs, const PaletteLibrary& library, int index, const Preset& preset) {
    return applyPresetToTextures(refs, library, {index}, preset);
}

Preset resetPresetFor(const TextureEntry& texture) {
    Preset preset;
    preset.name = "None";
    preset.settings = ProcessingSettings{};
    // Everything is default except two things. Pixel size takes the texture's automatic size when
    // it has one (autoPixelSize 4 gives 4; 0 leaves the default). The palette is kept.
    if (texture.autoPixelSize >= 1) preset.settings.pixelSize = texture.autoPixelSize;
    preset.paletteIndex = texture.edit.paletteIndex;
    preset.paletteId = texture.edit.paletteId;
    return preset;
}

bool isTextureAtDefaults(const TextureEntry& texture) {
    // Only the settings are compared; palette and recipe do not count toward being at defaults.
    return settingsEqual(texture.edit.settings, resetPresetFor(texture).settings);
}

bool resetTextureSettings(TextureEditRefs refs, const PaletteLibrary& library, int index) {
    const TextureEntry* texture = textureEntryAt(refs.document, index);
    // A texture already at defaults gets nothing applied and no status message.
    if (!texture || isTextureAtDefaults(*texture)) return false;
    if (!applyLookToTexture(refs, library, index, resetPresetFor(*texture))) return false;
    setStatus(refs.status, formatText("Reset %s. Undo brings the settings back.", texture->name.c_str()),
              StatusKind::Info);
    return true;
}

bool resetAllTextureSettings(TextureEditRefs refs, DocumentSettingsRefs settings, const PaletteLibrary& library) {
    // One group, so a single undo brings back every texture's settings.
    beginUndoGroup(refs.history, refs.document, settings, "Reset");
    bool changed = false;
    for (size_t i = 0; i < refs.document.textures.size(); ++i) {
        const TextureEntry* texture = refs.document.textures[i].get();
        if (!texture || isTextureAtDefaults(*texture)) continue;
        // Each reset is its own record inside the group; changed stays true once any texture has
        // changed.
        changed |= applyLookToTexture(refs, library, int(i), resetPresetFor(*texture));
    }
    endUndoGroup(refs.history, refs.document, settings);
    if (changed) setStatus(refs.status, tr("Reset all textures. Undo brings the settings back."), StatusKind::Info);
    return changed;
}

bool applySettingsToAllTextures(Document& document, int32_t& activePaletteIndex, UndoHistory* history) {
    const TextureEntry* active = activeTextureEntry(document);
    if (!active) return false;
    // Copied first: the active texture is one of those assigned.
    const ProcessingSettings settings = active->edit.settings;
    const int32_t paletteIndex = active->edit.paletteIndex;
    const std::string paletteId = active->edit.paletteId;
    const std::string recipeId = active->edit.recipeId;
    // Every texture, the active one included, gets the four values; textures that already match
    // add no record.
    return applyToTexturesWithUndo(document, activePaletteIndex, history, allTextureIndices(document),
                                   [&](TextureEntry& texture) {
                                       texture.edit.settings = settings;
                                       texture.edit.paletteIndex = paletteIndex;
                                       texture.edit.paletteId = paletteId;
                                       texture.edit.recipeId = recipeId;
                                   });
}

bool storeSettingsSlot(TextureEditRefs refs, DocumentSettingsRefs settings, SettingsSlotName slot) {
    const TextureEntry* active = activeTextureEntry(refs.document);
    if (!active || size_t(slot) >= active->settingsSlots.size()) return false;
    const auto& held = active->settingsSlots[size_t(slot)];
    // Storing what the slot already holds changes nothing and opens no undo group.
    if (held && slotHolds(*held, *active)) return false;
    // Built from the active texture's current edit before the group opens; the same shared slot
    // object is assigned below.
    auto stored = std::make_shared<const SettingsSlot>(active->edit);
    beginUndoGroup(refs.history, refs.document, settings, formatText("Store %s", settingsSlotLetter(slot)));
    const bool changed =
        applyToTexturesWithUndo(refs.document, refs.activePaletteIndex, &refs.history, activeOnly(refs.document),
                                [&](TextureEntry& texture) { texture.settingsSlots[size_t(slot)] = stored; });
    endUndoGroup(refs.history, refs.document, settings);
    if (changed) setStatus(refs.status, formatText("Stored in %s.", settingsSlotLetter(slot)), StatusKind::Info);
    return changed;
}

bool recallSettingsSlot(TextureEditRefs refs, DocumentSettingsRefs settings, const PaletteLibrary& library,
                        SettingsSlotName slot) {
    const TextureEntry* active = activeTextureEntry(refs.document);
    if (!active || size_t(slot) >= active->settingsSlots.size() || !active->settingsSlots[size_t(slot)]) return false;
    // Held here: the slot must outlive the assignment even if it replaced it.
    const std::shared_ptr<const SettingsSlot> stored = active->settingsSlots[size_t(slot)];
    int paletteIndex = -1;
    // The palette is found by id when the slot has one. Otherwise the stored index is used only
    // while it lies within the library, and -1 is used when it does not.
    if (!stored->paletteId.empty())
        paletteIndex = library.indexOfId(stored->paletteId);
    else if (stored->paletteIndex >= 0 && size_t(stored->paletteIndex) < library.palettes.size())
        paletteIndex = stored->paletteIndex;
    beginUndoGroup(refs.history, refs.document, settings, formatText("Recall %s", settingsSlotLetter(slot)));
    const bool changed = applyToTexturesWithUndo(refs.document, refs.activePaletteIndex, &refs.history,
                                                 activeOnly(refs.document), [&](TextureEntry& texture) {
                                                     // The whole edit is replaced first, then its palette
                                                     // index is overwritten with the one resolved against
                                                     // the current library.
                                                     texture.edit = *stored;
                                                     texture.edit.paletteIndex = paletteIndex;
                                                 });
    endUndoGroup(refs.history, refs.document, settings);
    // A missing palette warns even when nothing else changed; otherwise the confirmation appears
    // only after a change.
    if (!stored->paletteId.empty() && paletteIndex < 0) {
        setStatus(refs.status,
                  formatText("Recalled %s. Palette not found: %s", settingsSlotLetter(slot), stored->paletteId.c_str()),
                  StatusKind::Warning);
    } else if (changed) {
        setStatus(refs.status, formatText("Recalled %s.", settingsSlotLetter(slot)), StatusKind::Info);
    }
    return changed;
}

void stepActivePixelSize(TextureEditRefs refs, int step) {
    const TextureEntry* active = activeTextureEntry(refs.document);
    if (!active) return;
    // The keys act only in PixelSize mode; in any other mode they show a hint and change nothing.
    if (active->edit.settings.sizeMode != SizeMode::PixelSize) {
        setStatus(refs.status, tr("Pixel size keys work with Pixel size, not Output size."), StatusKind::Info);
        return;
    }
    if (applyToTexturesWithUndo(refs.document, refs.activePaletteIndex, &refs.history, activeOnly(refs.document),
                                [&](TextureEntry& texture) {
                                    // Clamped to 1..32: at 32, a step of +1 leaves 32, so no
                                    // record is made and pixelSizeTouched is not set.
                                    texture.edit.settings.pixelSize =
                                        std::clamp(texture.edit.settings.pixelSize + step, 1, 32);
                                }))
        refs.document.pixelSizeTouched = true;
}

bool toggleTexturePalette(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                          const std::vector<int>& indices) {
    return applyToTexturesWithUndo(document, activePaletteIndex, &history, indices, [](TextureEntry& texture) {
        // Each listed texture flips its own flag, so a mixed selection stays mixed.
        texture.edit.settings.paletteEnabled = !texture.edit.settings.paletteEnabled;
    });
}

bool applySettingsAndRecipe(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                            const std::vector<int>& indices, const EditSnapshot& snapshot) {
    // Takes the settings and recipe from the snapshot; the palette fields are left alone.
    return applyToTexturesWithUndo(document, activePaletteIndex, &history, indices, [&](TextureEntry& texture) {
        texture.edit.settings = snapshot.edit.settings;
        texture.edit.recipeId = snapshot.edit.recipeId;
    });
}

bool setTexturePalette(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                       const std::vector<int>& indices, const EditSnapshot& snapshot) {
    return applyToTexturesWithUndo(document, activePaletteIndex, &history, indices, [&](TextureEntry& texture) {
        texture.edit.paletteIndex = snapshot.edit.paletteIndex;
        texture.edit.paletteId = snapshot.edit.paletteId;
        // Choosing a palette turns palette use on; index -1 turns it off.
        texture.edit.settings.paletteEnabled = snapshot.edit.paletteIndex >= 0;
    });
}

bool setTextureExportEnabled(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                             const std::vector<int>& indices, bool enabled) {
    return applyToTexturesWithUndo(document, activePaletteIndex, &history, indices,
                                   [&](TextureEntry& texture) { texture.exportEnabled = enabled; });
}

bool setTextureAsColor(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                       const std::vector<int>& indices, bool asColor) {
    return applyToTexturesWithUndo(document, activePaletteIndex, &history, indices,
                                   [&](TextureEntry& texture) { texture.processAsColor = asColor; });
}

bool showTextureFrame(Document& document, GpuTextureCache& gpuTextures, int index, int frame) {
    TextureEntry* texture = textureEntryAt(document, index);
    if (!texture || !texture->frames || texture->frames->empty()) return false;
    const int count = int(texture->frames->size());
    // Wraps in both directions: with 4 frames, -1 gives 3 and 5 gives 1.
    const int wanted = ((frame % count) + count) % count;
    if (wanted == texture->frameIndex) return false;
    TextureRecords::showFrame(*texture, wanted);
    GpuTexturePair& gpu = GpuTextures::pairOf(gpuTextures, texture->id);
    // The GPU copy is refreshed only when one exists and the window is open; otherwise only the
    // entry's shown frame changes.
    if (gpu.source.id != 0 && Window::isOpen()) uploadTexture(texture->source.image, gpu.source);
    return true;
}
