/*
 * Builds the list of looks the Looks section offers and applies them to the active texture.
 * Built-in entries come from the Quick makers here and the era, target and mood tables, and saved
 * presets follow them. Applying an entry changes the texture, and for era-based looks also the
 * retro preview, inside one undo group, then records the look's name and resulting settings per
 * texture index in the LooksPanel. currentLookName reads those records back, then falls back to
 * matching settings against presets, the defaults and a freshly built list, caching the answer in
 * the panel until the settings or palette id change.
 */
#include "app/settings/looks_section.h"

#include <algorithm>

#include "app/state/live_preview_view.h"
#include "app/state/status_prompts.h"
#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "app/document/undo_commands.h"
#include "app/document/settings_operations.h"
#include "doc/looks.h"

namespace {

// Every Quick look starts from default ProcessingSettings and sets only the fields it changes;
// with a texture, the texture's palette index and id are copied into the look.
Preset quickLookBase(const char* name, const TextureEntry* texture) {
    Preset look;
    look.name = name;
    look.settings = ProcessingSettings{};
    if (texture) {
        look.paletteIndex = texture->edit.paletteIndex;
        look.paletteId = texture->edit.paletteId;
    }
    return look;
}

// With a model open the era's retro preview goes with the look, in its step.
void setEraRetroPreview(Document& document, RetroPreviewSettings& retroPreview, EraLook era) {
    // Without a loaded model the retro preview is left untouched.
    if (!document.modelLoaded) return;
    retroPreview = eraRetroPreviewSettings(era);
    // A document with no file path and no textures is not marked dirty by this change.
    if (!document.filePath.empty() || !document.textures.empty()) document.dirty = true;
}

}  // namespace

namespace LooksSection {

// None returns null, so the None entry gets no heading.
const char* categoryHeading(LookCategory category) {
    switch (category) {
        case LookCategory::Quick: return "Quick";
        case LookCategory::Era: return "Era";
        case LookCategory::Target: return "Target";
        case LookCategory::Mood: return "Mood";
        case LookCategory::MyPresets: return "My presets";
        case LookCategory::None: break;
    }
    return nullptr;
}

Preset makeNoneQuickLook(const TextureEntry* texture) {
    Preset look = quickLookBase("None", texture);
    // Uses the same default as currentLookName: a positive autoPixelSize replaces the default
    // pixel size, so applying None makes the texture read back as "None".
    if (texture && texture->autoPixelSize > 0) look.settings.pixelSize = texture->autoPixelSize;
    return look;
}

Preset makePs1QuickLook(const TextureEntry* texture) {
    Preset look = quickLookBase("PS1", texture);
    look.settings.pixelSize = 4;
    look.settings.posterizeLevels = 32;
    return look;
}

Preset makeSnesQuickLook(const TextureEntry* texture) {
    Preset look = quickLookBase("SNES", texture);
    look.settings.pixelSize = 8;
    look.settings.contrast = 0.1f;
    look.settings.saturation = 0.2f;
    return look;
}

Preset makeGameBoyQuickLook(const TextureEntry* texture) {
    Preset look = quickLookBase("Game Boy", texture);
    look.settings.pixelSize = 16;
    look.settings.paletteEnabled = true;
    look.settings.saturation = -1.0f;
    look.settings.contrast = 0.3f;
    look.settings.ditherMode = DitherMode::Bayer2;
    return look;
}

Preset makeWarmQuickLook(const TextureEntry* texture) {
    Preset look = quickLookBase("Warm", texture);
    look.settings.pixelSize = 2;
    look.settings.contrast = 0.15f;
    look.settings.tintColor = Vec3{1.0f, 0.95f, 0.85f};
    look.settings.tintStrength = 0.3f;
    look.settings.blurRadius = 0.5f;
    return look;
}

// Only the description pointer is stored, so the text it points to must stay valid for as long as
// the list is used.
void appendLookEntry(std::vector<LookEntry>& list, LookCategory category, std::string name,
                     const char* description, Preset look, int index) {
    LookEntry entry;
    entry.category = category;
    entry.name = std::move(name);
    entry.description = description;
    entry.look = std::move(look);
    entry.index = index;
    list.push_back(std::move(entry));
}

std::vector<LookEntry> buildBuiltInLookList(const TextureEntry* texture, const PaletteLibrary& library) {
    std::vector<LookEntry> list;
    // Room for the 18 built-in entries; presets are expected to start at firstPresetLookIndex, so
    // the built-in count must match it.
    list.reserve(size_t(firstPresetLookIndex));
    appendLookEntry(list, LookCategory::None, "None", nullptr, makeNoneQuickLook(texture), 0);
    appendLookEntry(list, LookCategory::Quick, "PS1", nullptr, makePs1QuickLook(texture), 0);
    appendLookEntry(list, LookCategory::Quick, "SNES", nullptr, makeSnesQuickLook(texture), 0);
    Preset gameBoy = makeGameBoyQuickLook(texture);
    // When the library has gameboy.hex, its id replaces the texture's palette id in the Game Boy
    // look; otherwise the look keeps the id copied from the texture.
    const int gameBoyPalette = library.indexOfFilename("gameboy.hex");
    if (gameBoyPalette >= 0) gameBoy.paletteId = library.palettes[size_t(gameBoyPalette)].id;
    appendLookEntry(list, LookCategory::Quick, "Game Boy", nullptr, std::move(gameBoy), 0);
    appendLookEntry(list, LookCategory::Quick, "Warm", nullptr, makeWarmQuickLook(texture), 0);
    // The row restarts at 0 for each table, so index is the position within its own category,
    // which applyLookListEntry uses to find the table entry again.
    int row = 0;
    for (const EraLookInfo& era : Looks::eraLooks())
        appendLookEntry(list, LookCategory::Era, era.name, era.description, makeEraLook(era.id, texture), row++);
    row = 0;
    for (const TargetLookInfo& target : Looks::targetLooks())
        appendLookEntry(list, LookCategory::Target, target.name, target.description,
                        makeTargetLook(target.id, texture), row++);
    row = 0;
    for (const MoodLookInfo& mood : Looks::moodLooks())
        appendLookEntry(list, LookCategory::Mood, mood.name, mood.description, makeMoodLook(mood.id, texture),
                        row++);
    return list;
}

std::vector<LookEntry> buildLookList(const TextureEntry* texture, const PaletteLibrary& library,
                                     const PresetStore& presets) {
    std::vector<LookEntry> list = buildBuiltInLookList(texture, library);
    list.reserve(list.size() + presets.presets.size());
    // For presets, index is the position in the store.
    for (size_t i = 0; i < presets.presets.size(); ++i)
        appendLookEntry(list, LookCategory::MyPresets, presets.presets[i].name, nullptr, presets.presets[i], int(i));
    return list;
}

void applyNamedLook(LooksPanel& panel, TextureEditRefs refs, const PaletteLibrary& library, const std::string& name,
                    const Preset& look) {
    const int active = refs.document.activeTexture;
    // Without an active texture nothing is applied and nothing is recorded.
    if (!activeTextureEntry(refs.document)) return;
    applyLookToTexture(refs, library, active, look);
    // New slots are default-constructed with an empty name, which currentLookName treats as no
    // record.
    if (panel.appliedLooks.size() <= size_t(active)) panel.appliedLooks.resize(size_t(active) + 1);
    // The settings are read back from the texture after the apply, so later comparisons use what
    // the apply actually produced.
    panel.appliedLooks[size_t(active)] = {name, activeTextureEntry(refs.document)->edit.settings};
    panel.lookAppliedThisFrame = true;
}

void releaseLookPreviewAfterApply(LivePreviewView& view) {
    // Holds the gallery hover preview only when one was requested this frame.
    if (view.previewRequested[PreviewSlot::LookGalleryHover]) view.previewHeld[PreviewSlot::LookGalleryHover] = true;
}

void applyLookListEntry(LooksPanel& panel, TextureEditRefs refs, DocumentSettingsRefs settings,
                        LivePreviewView& livePreviewView, const PaletteLibrary& library, const LookEntry& entry) {
    switch (entry.category) {
        case LookCategory::Era: {
            const auto eras = Looks::eraLooks();
            // The index is clamped to the table, so a stale index cannot read out of range: with 5
            // eras, index 7 becomes 4 and -1 becomes 0.
            const EraLook era = eras[size_t(std::clamp(entry.index, 0, int(eras.size()) - 1))].id;
            // The next Random look uses this era.
            panel.randomEra = era;
            // The retro preview and the texture change land in one undo step named "Look".
            beginUndoGroup(refs.history, refs.document, settings, "Look");
            setEraRetroPreview(refs.document, settings.retroPreview, era);
            applyNamedLook(panel, refs, library, entry.name, entry.look);
            endUndoGroup(refs.history, refs.document, settings);
            // Era looks carry no export suggestion, so any earlier one is hidden.
            panel.suggestionVisible = false;
            break;
        }
        case LookCategory::Target:
        case LookCategory::Mood: {
            const auto targets = Looks::targetLooks();
            size_t targetRow = 0;
            if (entry.category == LookCategory::Target) {
                targetRow = size_t(std::clamp(entry.index, 0, int(targets.size()) - 1));
            } else {
                // A Mood look is tied to the target row of its baseTarget; when no target has that
                // id, row 0 stays.
                const auto moods = Looks::moodLooks();
                const TargetLook base = moods[size_t(std::clamp(entry.index, 0, int(moods.size()) - 1))].baseTarget;
                for (size_t i = 0; i < targets.size(); ++i)
                    if (targets[i].id == base) {
                        targetRow = i;
                        break;
                    }
            }
            const TargetLookInfo& target = targets[targetRow];
            beginUndoGroup(refs.history, refs.document, settings, "Look");
            // The retro preview follows the target's base era, for Mood looks as well.
            setEraRetroPreview(refs.document, settings.retroPreview, target.baseEra);
            applyNamedLook(panel, refs, library, entry.name, entry.look);
            endUndoGroup(refs.history, refs.document, settings);
            panel.suggestionVisible = true;
            panel.suggestionTargetId = target.id;
            panel.suggestionLayout = target.layout;
            panel.suggestionScale = target.exportScale;
            break;
        }
        // None, Quick and saved presets apply alone: this function opens no undo group for them
        // and leaves the retro preview as it is.
        default:
            applyNamedLook(panel, refs, library, entry.name, entry.look);
            break;
    }
    // Runs after every category, even when applyNamedLook returned early for lack of a texture.
    releaseLookPreviewAfterApply(livePreviewView);
}

void applyRandomLook(LooksPanel& panel, TextureEditRefs refs, DocumentSettingsRefs settings,
                     const PaletteLibrary& library) {
    const TextureEntry* texture = activeTextureEntry(refs.document);
    if (!texture) return;
    const EraLook era = panel.randomEra;
    // A negative seed becomes 0 before the unsigned conversion instead of wrapping to a huge
    // value: -5 gives 0.
    const Preset look = randomLook(era, texture, uint32_t(std::max(panel.randomSeed, 0)));
    beginUndoGroup(refs.history, refs.document, settings, "Random Look");
    setEraRetroPreview(refs.document, settings.retroPreview, era);
    applyNamedLook(panel, refs, library, "Random", look);
    endUndoGroup(refs.history, refs.document, settings);
}

std::string currentLookName(LooksPanel& panel, const Document& document, const PaletteLibrary& library,
                            const PresetStore& presets) {
    // Records are kept by texture index for one document generation, so a new generation drops
    // them along with any shown suggestion.
    if (document.generation != panel.generationSeen) {
        panel.appliedLooks.clear();
        panel.generationSeen = document.generation;
        panel.suggestionVisible = false;
    }
    const TextureEntry* texture = activeTextureEntry(document);
    if (!texture) return "None";
    const size_t active = size_t(document.activeTexture);
    // Checks run from cheapest to dearest: the recorded name while its settings still match, then
    // the preset named by recipeId, then the defaults, then the cache, then a scan of the whole
    // list.
    if (active < panel.appliedLooks.size() && !panel.appliedLooks[active].name.empty() &&
        settingsEqual(panel.appliedLooks[active].settings, texture->edit.settings))
        return panel.appliedLooks[active].name;
    if (const Preset* preset = findPresetById(presets.presets, texture->edit.recipeId))
        if (settingsEqual(preset->settings, texture->edit.settings)) return preset->name;
    ProcessingSettings defaults;
    if (texture->autoPixelSize > 0) defaults.pixelSize = texture->autoPixelSize;
    // Matching the defaults means "None" whatever the palette id.
    if (settingsEqual(defaults, texture->edit.settings)) return "None";
    // A cache hit needs both the settings and the palette id to match; an empty cached name stands
    // for a custom look.
    if (panel.cacheValid && settingsEqual(panel.cachedSettings, texture->edit.settings) &&
        panel.cachedPaletteId == texture->edit.paletteId)
        return panel.cachedLookName.empty() ? "Custom##look" : panel.cachedLookName;
    // The cache is filled before the scan, so a miss is remembered too and the list is not rebuilt
    // every frame while a hand-edited look stays unchanged.
    panel.cacheValid = true;
    panel.cachedSettings = texture->edit.settings;
    panel.cachedPaletteId = texture->edit.paletteId;
    panel.cachedLookName.clear();
    for (const LookEntry& entry : buildLookList(texture, library, presets)) {
        // The None entry's settings equal the defaults already checked above.
        if (entry.category == LookCategory::None) continue;
        // The first match in list order wins, so a built-in look is named before a preset with the
        // same settings and palette id.
        if (settingsEqual(entry.look.settings, texture->edit.settings) &&
            entry.look.paletteId == texture->edit.paletteId) {
            panel.cachedLookName = entry.name;
            break;
        }
    }
    return panel.cachedLookName.empty() ? "Custom##look" : panel.cachedLookName;
}

}  // namespace LooksSection
