// The commands that change textures' settings, palette, recipe, export flag,
// settings slots or pixel size, each one undo step: presets and looks, resets,
// "Apply to all textures", the two settings slots, pixel-size steps, the
// palette switch, and the fields the Textures panel and the Settings window
// set; beside them showing another frame of an animated texture. Every
// change goes through applyToTexturesWithUndo, so a texture is queued for
// processing exactly when something the pipeline reads changed.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/state/document_settings_refs.h"
#include "app/state/texture_edit_refs.h"
#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "palettes/preset.h"

struct Document;
struct GpuTextureCache;
struct StatusLine;

using TextureAssignment = std::function<void(TextureEntry&)>;

// Runs the assignment on each listed texture (invalid indices and empty
// entries skipped) between two snapshots. Textures that changed are queued
// when the pipeline's inputs changed (not for a recipe id, export flag or
// slot alone), the document is dirty, activePaletteIndex (the palette
// panel's choice) follows the active texture and, with a history, the pairs
// become one step (or join the open group). True when any texture changed.
bool applyToTexturesWithUndo(Document& document, int32_t& activePaletteIndex, UndoHistory* history,
                             const std::vector<int>& indices, const TextureAssignment& assign);

// The preset's settings, id and palette. When it changed something and names
// a palette the library lacks: "Palette not found: %s" (warning).
bool applyPresetToTextures(TextureEditRefs refs, const PaletteLibrary& library, const std::vector<int>& indices,
                           const Preset& preset);
bool applyLookToTexture(TextureEditRefs refs, const PaletteLibrary& library, int index, const Preset& preset);

// The "None" preset a reset applies: default settings with the texture's
// automatic pixel size, and the texture's own palette reference.
Preset resetPresetFor(const TextureEntry& texture);
// The settings alone equal the reset preset's.
bool isTextureAtDefaults(const TextureEntry& texture);
bool resetTextureSettings(TextureEditRefs refs, const PaletteLibrary& library, int index);
// One step "Reset" over every texture not at defaults. The export options,
// retro preview and auto-reload flag are the rest of what the step keeps.
bool resetAllTextureSettings(TextureEditRefs refs, DocumentSettingsRefs settings, const PaletteLibrary& library);

// The active texture's settings, palette and recipe into every texture.
bool applySettingsToAllTextures(Document& document, int32_t& activePaletteIndex, UndoHistory* history);

// Storing makes a new slot record (the step keeps the old one); storing
// what the slot already holds does nothing. Export options, retro preview
// and auto-reload flag as for resetAllTextureSettings.
bool storeSettingsSlot(TextureEditRefs refs, DocumentSettingsRefs settings, SettingsSlotName slot);
// Applies a stored slot; a slot palette the library lacks leaves index -1
// and says "Recalled %s. Palette not found: %s" (warning).
bool recallSettingsSlot(TextureEditRefs refs, DocumentSettingsRefs settings, const PaletteLibrary& library,
                        SettingsSlotName slot);

// The active texture's pixel size by -1 or +1 within 1..32; only in Pixel
// size mode (otherwise a note on the status line). A change is a pixel size
// set by hand (later documents start at the default size).
void stepActivePixelSize(TextureEditRefs refs, int step);
bool toggleTexturePalette(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                          const std::vector<int>& indices);
// The snapshot's settings and recipe id.
bool applySettingsAndRecipe(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                            const std::vector<int>& indices, const EditSnapshot& snapshot);
// The snapshot's palette reference, the palette switched on when it has one.
bool setTexturePalette(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                       const std::vector<int>& indices, const EditSnapshot& snapshot);
bool setTextureExportEnabled(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                             const std::vector<int>& indices, bool enabled);
bool setTextureAsColor(Document& document, int32_t& activePaletteIndex, UndoHistory& history,
                       const std::vector<int>& indices, bool asColor);

// Shows frame `frame` (modulo the count; negative counts from the end) of an
// animated texture and queues it, its source re-uploaded to its GPU copy in
// gpuTextures. No undo step, not dirty. False when there is no such texture,
// it has no frames, or that frame is already shown.
bool showTextureFrame(Document& document, GpuTextureCache& gpuTextures, int index, int frame);
