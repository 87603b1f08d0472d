#include "app/settings/looks_section.h"

#include <algorithm>
#include <limits>
#include <random>

#include "app/app_state.h"
#include "app/settings/settings_operations.h"
#include "app/document/undo_commands.h"
#include "doc/looks.h"

namespace {

// Runs `apply` in one undo step `label`; the era's retro preview joins it
// when a model is open, so Undo takes both back.
bool applyAsOneStep(AppState& state, UndoHistory& history, const std::string& label, int32_t era,
                    const std::function<bool()>& apply) {
    beginUndoGroup(history, state, label);
    bool changed = apply();
    if (changed && era >= 0 && state.document.modelLoaded) {
        state.retroPreview = eraRetroPreviewSettings(era);
        state.document.dirty = true;
    }
    endUndoGroup(history, state);
    return changed;
}

}  // namespace

namespace LooksSection {

std::vector<LookChoice> lookChoices(const PresetStore& presets) {
    std::vector<LookChoice> choices{{LookLayer::None, 0, "None"}};
    for (const EraLookInfo& era : Looks::eraLooks()) choices.push_back({LookLayer::Era, era.id, era.name});
    for (const TargetLookInfo& target : Looks::targetLooks())
        choices.push_back({LookLayer::Target, target.id, target.name});
    for (const MoodLookInfo& mood : Looks::moodLooks()) choices.push_back({LookLayer::Mood, mood.id, mood.name});
    for (size_t i = 0; i < presets.presets.size(); ++i)
        choices.push_back({LookLayer::SavedPreset, int32_t(i), presets.presets[i].name});
    return choices;
}

int32_t eraOfChoice(const LookChoice& choice) {
    switch (choice.layer) {
        case LookLayer::Era: return Looks::eraLook(choice.id).id;
        case LookLayer::Target: return Looks::targetLook(choice.id).baseEra;
        case LookLayer::Mood: return Looks::targetLook(Looks::moodLook(choice.id).baseTarget).baseEra;
        default: return -1;
    }
}

int32_t eraForSeed(int seed) {
    const auto eras = Looks::eraLooks();
    return eras[size_t(std::max(seed, 0)) % eras.size()].id;
}

int newRandomSeed() {
    std::random_device device;
    return int(device() % uint32_t(std::numeric_limits<int>::max()));
}

int shownChoice(LooksState& looks, const Document& document) {
    if (looks.generationSeen != document.generation) {
        looks.generationSeen = document.generation;
        looks.choice = 0;
    }
    return looks.choice;
}

bool applyLookChoice(LooksState& looks, AppState& state, const PaletteLibrary& library, const PresetStore& presets,
                     UndoHistory& history, int index) {
    const std::vector<LookChoice> choices = lookChoices(presets);
    const TextureEntry* texture = activeTextureEntry(state.document);
    if (!texture || index < 0 || size_t(index) >= choices.size()) return false;
    const LookChoice& choice = choices[size_t(index)];
    looks.choice = index;
    looks.generationSeen = state.document.generation;
    Preset look;
    switch (choice.layer) {
        case LookLayer::None: look = makeNonePreset(*texture); break;
        case LookLayer::Era: look = makeEraLook(choice.id, texture); break;
        case LookLayer::Target: look = makeTargetLook(choice.id, texture); break;
        case LookLayer::Mood: look = makeMoodLook(choice.id, texture); break;
        case LookLayer::SavedPreset: look = presets.presets[size_t(choice.id)]; break;
    }
    const int active = state.document.activeTexture;
    return applyAsOneStep(state, history, choice.name, eraOfChoice(choice),
                          [&] { return applyLookToTexture(state, library, history, active, look); });
}

}  // namespace LooksSection

bool applyRandomLook(LooksState& looks, AppState& state, const PaletteLibrary& library, UndoHistory& history) {
    looks.applied = false;
    looks.randomSeed = std::max(looks.randomSeed, 0);
    const TextureEntry* texture = activeTextureEntry(state.document);
    if (!texture) return false;
    const int32_t era = LooksSection::eraForSeed(looks.randomSeed);
    const Preset look = randomLook(era, texture, uint32_t(looks.randomSeed));
    const int active = state.document.activeTexture;
    looks.applied = applyAsOneStep(state, history, "Random Look", era,
                                   [&] { return applyLookToTexture(state, library, history, active, look); });
    return looks.applied;
}
