/*
 * Decides which document textures a batch rule selects and applies that rule's preset, palette and
 * export choice to them. matches runs the filters in turn, cheap text and size tests before the
 * transparency scan, and caches the scan's answer on the texture. ruleStatus gates applying:
 * applyBatchRule resolves the preset and palette, collects matching indices and passes them to
 * applyRuleToTextures, which edits each one through the undo-aware helper.
 */
#include "tools/batch/batch_rules.h"

#include <algorithm>
#include <cctype>

#include "doc/document.h"
#include "app/document/settings_operations.h"
#include "doc/texture_presets.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "core/map_slot.h"
#include "platform/image_limits.h"

namespace BatchRules {
namespace {

std::string lowerAscii(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lowered;
}

std::string materialNameOf(const Document& document, const TextureEntry& texture) {
    const std::vector<MaterialRow>& rows = document.materialRows;
    for (const MaterialRow& row : rows)
        if (row.materialIndex == texture.materialIndex && texture.materialIndex >= 0) return row.name;
    return {};
}

// At least one pixel with alpha below 255; an image the scan cannot read
// counts as opaque.
bool hasTransparentPixel(const Image& image) {
    if (!image.data || !isValidRgba8(image)) return false;
    const auto* pixels = static_cast<const uint8_t*>(image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    // Four bytes per pixel with alpha at offset 3; the first alpha below 255 ends the scan.
    for (size_t i = 0; i < count; ++i)
        if (pixels[i * 4 + 3] < 255) return true;
    return false;
}

}  // namespace

bool ruleTextContains(const std::string& text, const std::string& needle) {
    if (needle.empty()) return true;
    // For example, "Brick" is found in "wall_BRICK_albedo".
    return lowerAscii(text).find(lowerAscii(needle)) != std::string::npos;
}

bool matches(const BatchRule& rule, const Document& document, TextureEntry& texture) {
    if (!rule.enabled) return false;
    if (!ruleTextContains(texture.name, rule.textureNameContains)) return false;
    if (!ruleTextContains(materialNameOf(document, texture), rule.materialNameContains)) return false;
    if (!batchRuleTakesMap(rule, texture.mapType)) return false;
    // The longer side decides. For example, 512x2048 gives 2048, which fails a maxDimension of
    // 1024; a limit of 0 means none.
    const int longer = std::max(texture.source.image.width, texture.source.image.height);
    if (rule.minDimension > 0 && longer < rule.minDimension) return false;
    if (rule.maxDimension > 0 && longer > rule.maxDimension) return false;
    if (rule.requireAlpha) {
        // The scan runs only for rules that need alpha and only while the answer is Unknown, and
        // its result is stored on the texture.
        if (texture.sourceTransparency == SourceTransparency::Unknown)
            texture.sourceTransparency =
                hasTransparentPixel(texture.source.image) ? SourceTransparency::Some : SourceTransparency::Opaque;
        if (texture.sourceTransparency != SourceTransparency::Some) return false;
    }
    return true;
}

std::string ruleStatus(const BatchRule& rule, const PaletteLibrary& library, const PresetStore& presets) {
    if (!rule.recipeId.empty() && !findPresetById(presets.presets, rule.recipeId)) return "Recipe missing";
    if (!rule.paletteId.empty() && library.indexOfId(rule.paletteId) < 0) return "Palette missing";
    return {};
}

bool applyBatchRule(const BatchRule& rule, Document& document, int32_t& activePaletteIndex, PaletteLibrary& library,
                    PresetStore& presets, UndoHistory* history) {
    // A rule whose recipe or palette is gone changes nothing and returns false before any texture
    // is checked.
    if (!ruleStatus(rule, library, presets).empty()) return false;
    const Preset* preset = rule.recipeId.empty() ? nullptr : findPresetById(presets.presets, rule.recipeId);
    const int paletteIndex = rule.paletteId.empty() ? -1 : library.indexOfId(rule.paletteId);
    std::vector<int> indices;
    for (size_t i = 0; i < document.textures.size(); ++i) {
        TextureEntry* texture = document.textures[i].get();
        // Null texture slots are skipped; indices refer to positions in document.textures.
        if (texture && matches(rule, document, *texture)) indices.push_back(int(i));
    }
    return applyRuleToTextures(document, activePaletteIndex, history, indices, {rule, preset, paletteIndex}, library);
}

bool applyRuleToTextures(Document& document, int32_t& activePaletteIndex, UndoHistory* history,
                         const std::vector<int>& indices, const ResolvedRule& resolved, const PaletteLibrary& library) {
    const BatchRule& rule = resolved.rule;
    const Preset* preset = resolved.preset;
    const int paletteIndex = resolved.paletteIndex;
    return applyToTexturesWithUndo(
        document, activePaletteIndex, history, indices, [&](TextureEntry& texture) {
            // The preset is applied first, so a rule palette set below overrides whatever palette
            // the preset brought.
            if (preset) applyPresetToTexture(*preset, texture, library);
            // The fields are assigned only when the id or index differs; paletteEnabled follows
            // whether the library index was found.
            if (!rule.paletteId.empty() &&
                !(texture.edit.paletteIndex == paletteIndex && texture.edit.paletteId == rule.paletteId)) {
                texture.edit.paletteIndex = paletteIndex;
                texture.edit.paletteId = rule.paletteId;
                texture.edit.settings.paletteEnabled = paletteIndex >= 0;
            }
            // Any other export mode leaves exportEnabled as it is.
            if (rule.exportMode == BatchRuleExport::Include) texture.exportEnabled = true;
            if (rule.exportMode == BatchRuleExport::Skip) texture.exportEnabled = false;
        });
}

std::span<const std::optional<MapSlot>> mapChoices() {
    // A static array, so the returned span stays valid; nullopt is first and stands for "Any".
    static constexpr std::optional<MapSlot> choices[] = {
        std::nullopt,       MapSlot::Albedo,   MapSlot::Metalness, MapSlot::Normal,
        MapSlot::Roughness, MapSlot::Occlusion, MapSlot::Emission, MapSlot::Height,
    };
    return choices;
}

// A rule names a map as a model not read from glTF does: slot 1 is "Specular".
const char* mapRoleName(const std::optional<MapSlot>& map) { return map ? MapSlots::name(*map, false) : "Any"; }

}  // namespace BatchRules
