// The Looks section of the Settings window, as operations tests can call
// without a window: the list of looks a person can pick (None, the era,
// target and mood looks, then the saved presets), applying one to the active
// texture, and the random look made from a seed. Each apply is one undo step.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"

struct AppState;
struct Document;

struct LooksState {
    int choice = 0;          // index into lookChoices; 0 is "None"
    int32_t generationSeen = 0;  // the document generation `choice` was made in
    int randomSeed = 1337;   // the seed behind Random; typed in Advanced
    bool applied = false;    // the last applyRandomLook changed the texture
    // Centre of the Random button on the last frame, in screen pixels of the
    // program's window; -1 before it was drawn. Lets window tests click it.
    float randomButtonX = -1.0f, randomButtonY = -1.0f;
};

namespace LooksSection {

enum class LookLayer { None, Era, Target, Mood, SavedPreset };

struct LookChoice {
    LookLayer layer = LookLayer::None;
    int32_t id = 0;    // the look's id; the preset's index for a saved preset
    std::string name;  // English for built-in looks; the preset's own name
};

std::vector<LookChoice> lookChoices(const PresetStore& presets);

// The era whose retro preview goes with the look; -1 for None and presets.
int32_t eraOfChoice(const LookChoice& choice);

// The era a random look of `seed` varies: the seed picks it, so typing a
// seed again gives the same look.
int32_t eraForSeed(int seed);

// A fresh seed for the Random button, 0 or more.
int newRandomSeed();

// The choice the combo names: the one applied in this document, or "None"
// (0) once another document was opened or this one closed.
int shownChoice(LooksState& looks, const Document& document);

// Applies choice `index` to the active texture in one step labelled with the
// look's name; with a model open an era-based look also sets the era's retro
// preview and makes the document dirty. Sets `looks.choice`. False when
// nothing changed (no texture, bad index, the look already there).
bool applyLookChoice(LooksState& looks, AppState& state, const PaletteLibrary& library, const PresetStore& presets,
                     UndoHistory& history, int index);

}  // namespace LooksSection

// The random look of `looks.randomSeed` (raised to 0 when negative) on the
// active texture in one step "Random Look"; with a model open also the era's
// retro preview, the document dirty. `looks.applied` tells whether it changed
// anything.
bool applyRandomLook(LooksState& looks, AppState& state, const PaletteLibrary& library, UndoHistory& history);
