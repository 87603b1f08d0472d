// The Looks section of the Settings window and the look gallery, as
// operations tests can call without a window: the list of looks a person can
// pick (None, the Quick looks, the era, target and mood looks, then the saved
// presets), applying one to the active texture, the random look, and the name
// of the look the texture shows. Each apply is one undo step.
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/state/document_settings_refs.h"
#include "app/state/texture_edit_refs.h"
#include "doc/looks.h"
#include "doc/undo_history.h"
#include "io/export_names.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"

struct Document;
struct LivePreviewView;
struct StatusLine;
struct TextureEntry;

// In this order in every list.
enum class LookCategory { None, Quick, Era, Target, Mood, MyPresets };

struct LookEntry {
    LookCategory category = LookCategory::None;
    std::string name;                 // English for built-in looks; what an apply records
    const char* description = nullptr;  // Era, Target and Mood entries only
    Preset look;
    int index = 0;  // the row in its category; the preset's position; 0 for None and Quick
};

// The look last applied to one texture, with the settings it left.
struct AppliedLook {
    std::string name;
    ProcessingSettings settings;
};

// Shared by the Looks section, the preset menu and the look gallery.
struct LooksPanel {
    // The name of a look found by comparing settings, kept while they stay.
    ProcessingSettings cachedSettings;
    std::string cachedPaletteId;
    std::string cachedLookName;
    bool cacheValid = false;
    std::vector<AppliedLook> appliedLooks;  // by texture index, for document generation generationSeen
    int32_t generationSeen = 0;

    int randomSeed = 1337;  // typed in Advanced, or drawn by Random
    EraLook randomEra = EraLook::Ps1Horror;  // drawn by Random; an applied era look sets it
    bool lookAppliedThisFrame = false;

    // Preset menu.
    bool openSaveModal = false;
    int renameIndex = -1;
    bool openRenameModal = false;
    std::array<char, 128> nameBuffer{};

    // Export options a Target or Mood look suggests.
    bool suggestionVisible = false;
    TargetLook suggestionTargetId = TargetLook::Ps1Prop;
    EngineLayoutId suggestionLayout = EngineLayoutId::Custom;
    int suggestionScale = 1;

    // The look under the mouse this frame (index into the look list, -2 none).
    int hoveredLook = -2;
    Preset hoveredPreset;

    // The look gallery.
    int previewedLook = -2;
    int hoverCandidate = -2;
    double hoverStart = 0.0;
    bool galleryOpen = false;
    bool galleryFocus = false;
    std::array<char, 64> searchText{};

    // Centres of the Random and gallery buttons on the last frame, in screen
    // pixels of the program's window; -1 before drawn. Window tests click them.
    float randomButtonX = -1.0f, randomButtonY = -1.0f;
    float galleryButtonX = -1.0f, galleryButtonY = -1.0f;
};

// The list index of the first saved preset.
constexpr int firstPresetLookIndex = 18;

namespace LooksSection {

// The Quick looks: defaults with the look's name, the texture's palette
// reference (when given) and the look's own values.
Preset makeNoneQuickLook(const TextureEntry* texture);
Preset makePs1QuickLook(const TextureEntry* texture);
Preset makeSnesQuickLook(const TextureEntry* texture);
Preset makeGameBoyQuickLook(const TextureEntry* texture);
Preset makeWarmQuickLook(const TextureEntry* texture);

// The heading a list shows above the category's first look (English, for
// translation); null for None.
const char* categoryHeading(LookCategory category);

void appendLookEntry(std::vector<LookEntry>& list, LookCategory category, std::string name,
                     const char* description, Preset look, int index);

// The 18 built-in looks for `texture` (may be null), as buildLookList starts.
std::vector<LookEntry> buildBuiltInLookList(const TextureEntry* texture, const PaletteLibrary& library);

// Every look for `texture` (may be null): 18 built-in entries, then one per
// preset in store order. Built anew each time; never kept between frames.
std::vector<LookEntry> buildLookList(const TextureEntry* texture, const PaletteLibrary& library,
                                     const PresetStore& presets);

// The look on the active texture as one step, recorded under `name`.
void applyNamedLook(LooksPanel& panel, TextureEditRefs refs, const PaletteLibrary& library, const std::string& name,
                    const Preset& look);
// What a click on a list entry does: with a model open, era-based looks
// also set their era's retro preview in the same step; Target and Mood looks
// show their export suggestion.
void applyLookListEntry(LooksPanel& panel, TextureEditRefs refs, DocumentSettingsRefs settings,
                        LivePreviewView& livePreviewView, const PaletteLibrary& library, const LookEntry& entry);
// The random look of randomEra and randomSeed, recorded as "Random"; with a
// model open it also sets its era's retro preview in the same step (the
// export options and auto-reload flag are the rest of what the step keeps).
void applyRandomLook(LooksPanel& panel, TextureEditRefs refs, DocumentSettingsRefs settings,
                     const PaletteLibrary& library);

// The untranslated name of the look the active texture shows: "None",
// "Custom##look" (a hand-edited look, shown through trPlain), or a look's name.
std::string currentLookName(LooksPanel& panel, const Document& document, const PaletteLibrary& library,
                            const PresetStore& presets);

// The gallery's live preview drops its hover preview once the applied look
// has been processed.
void releaseLookPreviewAfterApply(LivePreviewView& view);

}  // namespace LooksSection
