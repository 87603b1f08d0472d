// Batch rules on the open document: which textures a rule picks (names,
// material, map role, longer side, transparency), whether it can be applied
// (its preset and palette still exist), and applying it as one undoable
// change. User-interface thread only; nothing here posts a status message.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "palettes/batch_rule.h"

struct Document;
struct PaletteLibrary;
struct PresetStore;
struct Preset;
struct TextureEntry;
struct UndoHistory;

namespace BatchRules {

// True for an empty needle; else whether it occurs in the text with ASCII
// letters compared without case (other bytes as they are).
bool ruleTextContains(const std::string& text, const std::string& needle);

// Whether the rule picks the texture. May fill the texture's transparency
// answer (scanned once per source image).
bool matches(const BatchRule& rule, const Document& document, TextureEntry& texture);

// Empty when the rule can be applied; else "Recipe missing" or "Palette
// missing" (English; the recipe is tested first).
std::string ruleStatus(const BatchRule& rule, const PaletteLibrary& library, const PresetStore& presets);

// The rule on every texture it picks; true when a texture changed. A rule
// that cannot be applied changes nothing.
bool applyBatchRule(const BatchRule& rule, Document& document, int32_t& activePaletteIndex, PaletteLibrary& library,
                    PresetStore& presets, UndoHistory* history);

// A rule with what it names found: its preset (null when it names none)
// and its palette's library index.
struct ResolvedRule {
    const BatchRule& rule;
    const Preset* preset;
    int paletteIndex;
};

// The rule's preset (may be null), palette and export choice on the listed
// textures, as one undo step (or joining an open group); true when a texture
// changed.
bool applyRuleToTextures(Document& document, int32_t& activePaletteIndex, UndoHistory* history,
                         const std::vector<int>& indices, const ResolvedRule& resolved, const PaletteLibrary& library);

// The Map combo's choices, in its order: any map, then the slots a texture
// is listed under (Diffuse .. Height).
std::span<const std::optional<MapSlot>> mapChoices();

// "Any", "Diffuse", "Specular", "Normal", "Roughness", "Occlusion",
// "Emission", "Height", else "Map" (English).
const char* mapRoleName(const std::optional<MapSlot>& map);

}  // namespace BatchRules
