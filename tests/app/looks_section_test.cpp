#include "app/settings/looks_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/edit_fixtures.h"
#include "app/document/undo_commands.h"
#include "doc/looks.h"

namespace {

using namespace EditFixtures;
using namespace LooksSection;

// The index of the first choice of `layer` in the list.
int firstOf(const std::vector<LookChoice>& choices, LookLayer layer) {
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].layer == layer) return int(i);
    return -1;
}

TEST(LooksSection, ChoicesListNoneThenEveryLayerThenSavedPresets) {
    PresetStore presets;
    presets.presets.push_back(Preset{});
    presets.presets.back().name = "Mine";
    const std::vector<LookChoice> choices = lookChoices(presets);
    ASSERT_EQ(choices.size(), 1 + Looks::eraLooks().size() + Looks::targetLooks().size() +
                                  Looks::moodLooks().size() + 1);
    EXPECT_EQ(choices.front().name, "None");
    EXPECT_EQ(choices.back().name, "Mine");
    EXPECT_EQ(choices.back().layer, LookLayer::SavedPreset);
    // A mood's retro preview is its target's era.
    const LookChoice& mood = choices[size_t(firstOf(choices, LookLayer::Mood))];
    EXPECT_EQ(eraOfChoice(mood), Looks::targetLook(Looks::moodLook(mood.id).baseTarget).baseEra);
    EXPECT_EQ(eraOfChoice(choices.front()), -1);
}

TEST(LooksSection, EachApplyIsOneStepThatUndoTakesBackWholly) {
    PresetStore presets;
    Preset saved;
    saved.name = "Chunky";
    saved.settings.pixelSize = 11;
    presets.presets.push_back(saved);
    const std::vector<LookChoice> choices = lookChoices(presets);
    struct Case {
        const char* name;
        int choice;  // -1: Random with the seed below
        bool modelOpen;
        const char* label;  // nullptr: nothing applied
        bool retroPreviewSet;
    };
    const Case cases[] = {
        {"era", firstOf(choices, LookLayer::Era), false, choices[1].name.c_str(), false},
        {"era with a model", firstOf(choices, LookLayer::Era), true, choices[1].name.c_str(), true},
        {"target with a model", firstOf(choices, LookLayer::Target), true,
         choices[size_t(firstOf(choices, LookLayer::Target))].name.c_str(), true},
        {"mood", firstOf(choices, LookLayer::Mood), false,
         choices[size_t(firstOf(choices, LookLayer::Mood))].name.c_str(), false},
        {"saved preset with a model", firstOf(choices, LookLayer::SavedPreset), true, "Chunky", false},
        {"none at defaults", 0, false, nullptr, false},
        {"past the list", int(choices.size()), false, nullptr, false},
        {"random", -1, false, "Random Look", false},
        {"random with a model", -1, true, "Random Look", true},
    };
    for (const Case& c : cases) {
        AppState state;
        fillDocument(state, 1);
        state.document.modelLoaded = c.modelOpen;
        PaletteLibrary library;
        UndoHistory history;
        LooksState looks;
        const ProcessingSettings before = state.document.textures[0]->settings;
        const RetroPreviewSettings retroBefore = state.retroPreview;
        const bool changed = c.choice < 0 ? applyRandomLook(looks, state, library, history)
                                          : applyLookChoice(looks, state, library, presets, history, c.choice);
        EXPECT_EQ(changed, c.label != nullptr) << c.name;
        if (!c.label) {
            EXPECT_TRUE(history.undo.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(history.undo.size(), 1u) << c.name;
        EXPECT_EQ(undoLabel(history), c.label) << c.name;
        EXPECT_FALSE(settingsEqual(state.document.textures[0]->settings, before)) << c.name;
        EXPECT_TRUE(state.document.textures[0]->needsProcessing) << c.name;
        EXPECT_TRUE(state.document.dirty) << c.name;
        EXPECT_EQ(!renderSettingsEqual(state.retroPreview, retroBefore), c.retroPreviewSet) << c.name;
        undoLast(history, state, library);
        EXPECT_TRUE(settingsEqual(state.document.textures[0]->settings, before)) << c.name;
        EXPECT_TRUE(renderSettingsEqual(state.retroPreview, retroBefore)) << c.name;
    }
}

TEST(LooksSection, TheComboNamesTheLookOfTheOpenDocumentOnly) {
    AppState state;
    fillDocument(state, 1);
    PaletteLibrary library;
    PresetStore presets;
    UndoHistory history;
    LooksState looks;
    EXPECT_EQ(shownChoice(looks, state.document), 0);
    const int era = firstOf(lookChoices(presets), LookLayer::Era);
    ASSERT_TRUE(applyLookChoice(looks, state, library, presets, history, era));
    EXPECT_EQ(shownChoice(looks, state.document), era);
    EXPECT_EQ(shownChoice(looks, state.document), era);
    // Another document opened (or this one closed) raises the generation.
    ++state.document.generation;
    EXPECT_EQ(shownChoice(looks, state.document), 0);
    const int target = firstOf(lookChoices(presets), LookLayer::Target);
    ASSERT_TRUE(applyLookChoice(looks, state, library, presets, history, target));
    EXPECT_EQ(shownChoice(looks, state.document), target);
}

TEST(LooksSection, ASeedGivesTheSameLookAgain) {
    const auto lookOf = [](int seed) {
        AppState state;
        fillDocument(state, 1);
        PaletteLibrary library;
        UndoHistory history;
        LooksState looks;
        looks.randomSeed = seed;
        applyRandomLook(looks, state, library, history);
        EXPECT_EQ(looks.randomSeed, std::max(seed, 0));
        return state.document.textures[0]->settings;
    };
    EXPECT_TRUE(settingsEqual(lookOf(4242), lookOf(4242)));
    EXPECT_FALSE(settingsEqual(lookOf(4242), lookOf(4243)));
    // A typed negative seed is raised to 0.
    EXPECT_TRUE(settingsEqual(lookOf(-7), lookOf(0)));
    EXPECT_NE(eraForSeed(0), eraForSeed(1));
}

TEST(LooksSection, RandomThatChangesNothingLeavesTheAppliedFlagOffAndNoStep) {
    AppState state;
    fillDocument(state, 1);
    PaletteLibrary library;
    UndoHistory history;
    LooksState looks;
    EXPECT_TRUE(applyRandomLook(looks, state, library, history));
    EXPECT_TRUE(looks.applied);
    EXPECT_FALSE(applyRandomLook(looks, state, library, history));
    EXPECT_FALSE(looks.applied);
    EXPECT_EQ(history.undo.size(), 1u);

    AppState empty;
    EXPECT_FALSE(applyRandomLook(looks, empty, library, history));
    EXPECT_FALSE(looks.applied);
    EXPECT_EQ(history.undo.size(), 1u);
}

TEST(LooksSection, ASavedPresetWhosePaletteIsGoneSaysSo) {
    PresetStore presets;
    Preset saved;
    saved.name = "Faded";
    saved.settings.pixelSize = 5;
    saved.paletteName = "Gone";
    presets.presets.push_back(saved);
    AppState state;
    fillDocument(state, 1);
    PaletteLibrary library;
    UndoHistory history;
    LooksState looks;
    EXPECT_TRUE(applyLookChoice(looks, state, library, presets, history, int(lookChoices(presets).size()) - 1));
    EXPECT_EQ(state.status.text, "Palette not found: Gone");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    EXPECT_EQ(looks.choice, int(lookChoices(presets).size()) - 1);
}

}  // namespace
