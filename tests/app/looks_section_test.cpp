/*
 * Tests of the looks section, run on a scene holding an app state with one texture, a one-palette
 * library, a preset store, an undo history and a looks panel. Each test builds the look list,
 * applies a list entry or a random look through refs to the scene's state and history, then reads
 * back the texture's settings, the undo stack, the retro preview, the panel's flags and the name
 * currentLookName reports. Undo goes through undoLast with the same document settings refs and
 * library, so a test can check that one step takes back everything an apply changed.
 */
#include "app/settings/looks_section.h"

#include <gtest/gtest.h>

#include <string>

#include "app/document/undo_commands.h"
#include "app/edit_fixtures.h"
#include "doc/looks.h"

namespace {

using namespace EditFixtures;
using namespace LooksSection;

// A library of one palette, "gameboy.hex" when asked, and a texture using it.
struct LooksSectionScene {
    AppState state;
    PaletteLibrary library;
    PresetStore presets;
    UndoHistory history;
    LooksPanel panel;

    // With gameBoyPalette the palette's id is "builtin:gameboy", which the Game Boy look picks up;
    // "builtin:other" leaves that look's palette id empty. texturePalette points the document's
    // one texture at this palette, index 0, with the palette on.
    explicit LooksSectionScene(bool gameBoyPalette = false, bool texturePalette = false) {
        Palette palette;
        palette.id = gameBoyPalette ? "builtin:gameboy" : "builtin:other";
        palette.name = "Palette";
        palette.filename = gameBoyPalette ? "GameBoy.hex" : "other.hex";
        palette.colors = {Color{0, 0, 0, 255}, Color{255, 255, 255, 255}};
        library.palettes.push_back(palette);
        fillDocument(state, 1);
        if (texturePalette) {
            TextureEntry& texture = *state.document.textures[0];
            texture.edit.paletteIndex = 0;
            texture.edit.paletteId = palette.id;
            texture.edit.settings.paletteEnabled = true;
        }
    }
    TextureEntry& texture() { return *state.document.textures[0]; }
    // Rebuilt from the texture, library and presets as they are now, so a list taken before an
    // edit can differ from one taken after.
    std::vector<LookEntry> list() { return buildLookList(&texture(), library, presets); }
    const LookEntry& entryNamed(const std::string& name) {
        // The returned reference points into this static copy, so it outlives the call but only
        // until the next entryNamed refills it; each caller uses it at once. A missing name
        // records a failure and returns the first entry, so the test still gets a reference.
        static std::vector<LookEntry> kept;
        kept = list();
        for (const LookEntry& entry : kept)
            if (entry.name == name) return entry;
        ADD_FAILURE() << name;
        return kept.front();
    }
};

TEST(LooksSection, TheListHoldsEighteenLooksInCategoryOrderThenThePresets) {
    LooksSectionScene scene(true);
    Preset mine;
    mine.name = "Mine";
    scene.presets.presets = {mine, mine};
    scene.presets.presets[1].name = "Second";
    const std::vector<LookEntry> list = scene.list();
    // 20 is the 18 built-in looks plus the scene's two presets.
    ASSERT_EQ(list.size(), 20u);
    const std::vector<std::string> firstNames = {"None", "PS1", "SNES", "Game Boy", "Warm", "PS1 Horror"};
    for (size_t i = 0; i < firstNames.size(); ++i) EXPECT_EQ(list[i].name, firstNames[i]);
    const LookCategory order[] = {LookCategory::None, LookCategory::Quick, LookCategory::Era, LookCategory::Target,
                                  LookCategory::Mood, LookCategory::MyPresets};
    // step only moves forward, so an entry whose category comes earlier than one already passed
    // runs step to 6 and fails.
    size_t step = 0;
    for (const LookEntry& entry : list) {
        while (step < 6 && order[step] != entry.category) ++step;
        ASSERT_LT(step, 6u) << entry.name << " out of order";
        // Only era, target and mood looks describe themselves.
        const bool described = entry.category == LookCategory::Era || entry.category == LookCategory::Target ||
                               entry.category == LookCategory::Mood;
        EXPECT_EQ(entry.description != nullptr, described) << entry.name;
    }
    EXPECT_EQ(list[firstPresetLookIndex].name, "Mine");
    // index counts within the entry's own source: the second preset has 1, and list[17], the last
    // of the 18 built-in looks, has 3.
    EXPECT_EQ(list[firstPresetLookIndex + 1].index, 1);
    EXPECT_EQ(list[17].name, "Neon Ruin");
    EXPECT_EQ(list[17].index, 3);
    // The Game Boy look takes the library's gameboy.hex, keeping the texture's index.
    EXPECT_EQ(list[3].look.paletteId, "builtin:gameboy");
    EXPECT_EQ(list[3].look.paletteIndex, scene.texture().edit.paletteIndex);
    // With the "builtin:other" library nothing matches, so the Game Boy look carries an empty
    // palette id.
    EXPECT_EQ(LooksSectionScene(false).list()[3].look.paletteId, "");
}

TEST(LooksSection, WarmOnAPaletteTextureKeepsThePaletteButTurnsItOff) {
    // The texture starts on palette 0 with the palette enabled; Warm turns it off but leaves index
    // and id in place, so turning it back on restores the same palette.
    LooksSectionScene scene(false, true);
    applyLookListEntry(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                       scene.state.livePreviewView, scene.library, scene.entryNamed("Warm"));
    const TextureEntry& texture = scene.texture();
    EXPECT_FALSE(texture.edit.settings.paletteEnabled);
    EXPECT_EQ(texture.edit.paletteIndex, 0);
    EXPECT_EQ(texture.edit.paletteId, "builtin:other");
    EXPECT_EQ(texture.edit.settings.pixelSize, 2);
    EXPECT_FLOAT_EQ(texture.edit.settings.tintStrength, 0.3f);
    EXPECT_EQ(currentLookName(scene.panel, scene.state.document, scene.library, scene.presets), "Warm");
    EXPECT_TRUE(scene.panel.lookAppliedThisFrame);
}

TEST(LooksSection, EachApplyIsOneStepWithTheRetroPreviewAndUndoTakesBothBack) {
    // Each case applies one look to a fresh scene with a clean document and expects exactly one
    // undo step that undo fully reverses.
    struct LooksSectionCase {
        const char* look;  // nullptr: Random
        bool modelOpen;
        const char* label;  // nullptr: the settings change names the step
        bool retroPreviewSet;
        bool suggestion;
    };
    const LooksSectionCase cases[] = {
        {"N64 Fog", false, "Look", false, false},
        {"N64 Fog", true, "Look", true, false},
        {"Dreamcast UI", true, "Look", true, true},
        {"Toxic Fog", false, "Look", false, true},
        {"PS1", true, nullptr, false, false},
        {nullptr, false, "Random Look", false, false},
        {nullptr, true, "Random Look", true, false},
    };
    for (const LooksSectionCase& c : cases) {
        SCOPED_TRACE(c.look ? c.look : "Random");
        LooksSectionScene scene;
        scene.state.document.modelLoaded = c.modelOpen;
        // dirty is cleared so the apply starts from an unchanged document.
        scene.state.document.dirty = false;
        // Copies taken before the apply, compared after it and again after undo.
        const ProcessingSettings before = scene.texture().edit.settings;
        const RetroPreviewSettings retroBefore = scene.state.retroPreview;
        if (c.look)
            applyLookListEntry(scene.panel, textureEditRefs(scene.state, scene.history),
                               documentSettingsRefs(scene.state), scene.state.livePreviewView, scene.library,
                               scene.entryNamed(c.look));
        else
            applyRandomLook(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                            scene.library);
        ASSERT_EQ(scene.history.undo.size(), 1u);
        if (c.label) EXPECT_EQ(undoLabel(scene.history), c.label);
        EXPECT_FALSE(settingsEqual(scene.texture().edit.settings, before));
        EXPECT_EQ(!renderSettingsEqual(scene.state.retroPreview, retroBefore), c.retroPreviewSet);
        EXPECT_EQ(scene.panel.suggestionVisible, c.suggestion);
        EXPECT_EQ(currentLookName(scene.panel, scene.state.document, scene.library, scene.presets),
                  c.look ? c.look : "Random");
        // One undo must restore both the texture's settings and the retro preview, proving the
        // apply recorded them as a single step.
        undoLast(scene.history, scene.state.document, documentSettingsRefs(scene.state), scene.state.activePaletteIndex,
                 scene.library);
        EXPECT_TRUE(settingsEqual(scene.texture().edit.settings, before));
        EXPECT_TRUE(renderSettingsEqual(scene.state.retroPreview, retroBefore));
    }
}

// Toxic Fog is a mood: its suggestion carries the base target LowColorHorror with the Godot layout
// at scale 1.
TEST(LooksSection, AMoodSuggestsTheExportOptionsOfItsBaseTarget) {
    LooksSectionScene scene;
    applyLookListEntry(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                       scene.state.livePreviewView, scene.library, scene.entryNamed("Toxic Fog"));
    EXPECT_TRUE(scene.panel.suggestionVisible);
    EXPECT_EQ(scene.panel.suggestionTargetId, TargetLook::LowColorHorror);
    EXPECT_EQ(scene.panel.suggestionLayout, EngineLayoutId::Godot);
    EXPECT_EQ(scene.panel.suggestionScale, 1);
    // An era look hides it again.
    applyLookListEntry(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                       scene.state.livePreviewView, scene.library, scene.entryNamed("PS1 Horror"));
    EXPECT_FALSE(scene.panel.suggestionVisible);
    EXPECT_EQ(scene.panel.randomEra, EraLook::Ps1Horror);
}

TEST(LooksSection, ASeedTypedAfterAnEraLookGivesThatErasRandomVariantAgain) {
    // Each call uses a fresh scene, so only the seed differs between two results.
    const auto lookOf = [](int seed) {
        LooksSectionScene scene;
        applyLookListEntry(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                           scene.state.livePreviewView, scene.library, scene.entryNamed("N64 Fog"));
        scene.panel.randomSeed = seed;
        applyRandomLook(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                        scene.library);
        return scene.texture().edit.settings;
    };
    EXPECT_TRUE(settingsEqual(lookOf(4242), lookOf(4242)));
    EXPECT_FALSE(settingsEqual(lookOf(4242), lookOf(4243)));
    // -7 and 0 give equal settings, so the seed is clamped before use.
    EXPECT_TRUE(settingsEqual(lookOf(-7), lookOf(0)));  // a negative seed counts as 0
    LooksSectionScene scene;
    // Setting randomEra by hand with the same seed gives what applying N64 Fog first gave, so that
    // apply's only lasting effect on the random look is the era it records.
    scene.panel.randomEra = EraLook::N64Fog;
    scene.panel.randomSeed = 4242;
    applyRandomLook(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                    scene.library);
    EXPECT_TRUE(settingsEqual(scene.texture().edit.settings, lookOf(4242)));
}

TEST(LooksSection, TheCurrentNameFallsBackFromTheAppliedLookToMatchesThenCustom) {
    LooksSectionScene scene;
    // A fresh texture reports "None" before any look is applied.
    EXPECT_EQ(currentLookName(scene.panel, scene.state.document, scene.library, scene.presets), "None");
    applyLookListEntry(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                       scene.state.livePreviewView, scene.library, scene.entryNamed("SNES"));
    EXPECT_EQ(currentLookName(scene.panel, scene.state.document, scene.library, scene.presets), "SNES");
    // One edit later the record no longer holds; nothing matches.
    scene.texture().edit.settings.contrast = 0.77f;
    EXPECT_EQ(currentLookName(scene.panel, scene.state.document, scene.library, scene.presets), "Custom##look");
    // Settings equal to a list look name it without any record.
    scene.texture().edit.settings = scene.entryNamed("PS1").look.settings;
    // Copying PS1's settings names it by matching, with no apply recorded.
    EXPECT_EQ(currentLookName(scene.panel, scene.state.document, scene.library, scene.presets), "PS1");
    // A preset named by the recipe id.
    Preset preset;
    preset.id = "chunky";
    preset.name = "Chunky";
    preset.settings.pixelSize = 11;
    scene.presets.presets.push_back(preset);
    scene.texture().edit.settings = preset.settings;
    // The preset is found by recipeId "chunky" together with its settings and reported by its
    // display name.
    scene.texture().edit.recipeId = "chunky";
    EXPECT_EQ(currentLookName(scene.panel, scene.state.document, scene.library, scene.presets), "Chunky");
    // A new document generation forgets the applied looks.
    applyRandomLook(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                    scene.library);
    EXPECT_EQ(currentLookName(scene.panel, scene.state.document, scene.library, scene.presets), "Random");
    // Bumping the document generation drops the record of the random look, so the name falls back
    // to the custom one.
    ++scene.state.document.generation;
    EXPECT_EQ(currentLookName(scene.panel, scene.state.document, scene.library, scene.presets), "Custom##look");

    // A state with no texture: the name is still "None", and a random look applies nothing, so
    // lookAppliedThisFrame stays false.
    AppState empty;
    LooksPanel panel;
    EXPECT_EQ(currentLookName(panel, empty.document, scene.library, scene.presets), "None");
    applyRandomLook(panel, textureEditRefs(empty, scene.history), documentSettingsRefs(empty), scene.library);
    EXPECT_FALSE(panel.lookAppliedThisFrame);
}

TEST(LooksSection, ApplyingALookLetsTheGalleryPreviewGoOnceProcessed) {
    LooksSectionScene scene;
    // A gallery hover preview was requested before the apply; afterwards it must be held rather
    // than dropped, so it can show once processing is done.
    scene.state.livePreviewView.previewRequested[PreviewSlot::LookGalleryHover] = true;
    applyLookListEntry(scene.panel, textureEditRefs(scene.state, scene.history), documentSettingsRefs(scene.state),
                       scene.state.livePreviewView, scene.library, scene.entryNamed("PS1"));
    EXPECT_TRUE(scene.state.livePreviewView.previewHeld[PreviewSlot::LookGalleryHover]);
}

}  // namespace
