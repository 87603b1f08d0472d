// The Settings window's logic without a window: edits made in place become
// undo steps, and the rules of its rows.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/view/image_view_rules.h"
#include "app/view/settings_window_rules.h"
#include "edit_fixtures.h"

namespace {

using namespace SettingsWindowRules;

// Fixture for the edit tracking: a one-texture document at generation 1, an empty history and
// tracker, and a clock that starts at 10 seconds and that each frame moves on.
class SettingsTracking : public testing::Test {
protected:
    // The generation starts at 1 so that a test can move it to 2 partway through an edit and check
    // that the edit is then dropped.
    void SetUp() override {
        EditFixtures::fillDocument(state, 1);
        state.document.generation = 1;
    }

    // Reads textures[0] with no check, so it needs a texture in the list; frame() checks for that
    // before calling it.
    ProcessingSettings& settings() { return state.document.textures[0]->edit.settings; }

    // One frame of the window: `edit` runs as a row would, then the tracking.
    void frame(const std::function<void(ProcessingSettings&)>& edit, bool active, bool doubleClicked = false,
               bool handled = false) {
        // With the texture gone, the row had nothing to edit.
        const std::optional<ProcessingSettings> before =
            state.document.textures.empty() ? std::nullopt : std::optional<ProcessingSettings>(settings());
        // A null edit stands for a frame in which the row changed nothing, such as the release
        // after a drag; with no texture there is nothing to edit.
        if (edit && !state.document.textures.empty()) edit(settings());
        // The facts tell trackChanges whether the row's widget is held this frame, whether it was
        // double-clicked, whether an operation already recorded its own step, and the time.
        FrameFacts facts;
        facts.itemActive = active;
        facts.doubleClicked = doubleClicked;
        facts.handled = handled;
        facts.now = now;
        // Each frame moves the clock on by 0.05 s, so the drag(4, 9) of seven frames spans 0.3 s;
        // tests that need a longer gap add it to now themselves.
        now += 0.05;
        // `before` was copied before the edit ran, so trackChanges compares the settings as the
        // frame found them with the settings as the edit left them.
        trackChanges(tracker, state.document, history, before, facts);
    }

    // The first held frame writes from + 1 and the loop writes it once more, so drag(4, 9) writes
    // 5, 5, 6, 7, 8, 9 and then releases; the step's start value is whatever the texture held
    // before, not `from`.
    void drag(int from, int to) {
        frame([from](ProcessingSettings& s) { s.pixelSize = from + 1; }, true);
        for (int value = from + 1; value <= to; ++value)
            frame([value](ProcessingSettings& s) { s.pixelSize = value; }, true);
        // Letting go, an inactive frame with no edit, is what closes the drag and records its
        // step.
        frame(nullptr, false);
    }

    // The document, history and tracker are passed to trackChanges every frame and persist across
    // the frames of one test.
    AppState state;
    UndoHistory history;
    EditTracker tracker;
    // The clock is read into FrameFacts::now; only gaps between frames count, such as the pause in
    // the double-click cases.
    double now = 10.0;
};

// Seven frames and a release give one "Settings" step from 4 to 9, and mark the texture for
// processing and the document dirty.
TEST_F(SettingsTracking, ADragOfManyFramesIsOneStep) {
    drag(4, 9);
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_EQ(history.undo[0].label, "Settings");
    EXPECT_EQ(history.undo[0].records[0].before.edit.settings.pixelSize, 4);
    EXPECT_EQ(history.undo[0].records[0].after.edit.settings.pixelSize, 9);
    EXPECT_TRUE(state.document.textures[0]->needsProcessing);
    EXPECT_TRUE(state.document.dirty);
}

// A double-click reset right after a drag is merged into the drag's step: resetting back to 4
// leaves before equal to after, so no step remains; resetting to 6 makes the step end at 6; after
// a 1 s pause the reset is its own second step, ending at 4.
TEST_F(SettingsTracking, ADoubleClickResetJoinsTheDragItFollows) {
    struct Case {
        const char* name;
        int resetTo;
        double pause;   // seconds between the drag's end and the reset
        size_t steps;   // undo steps afterwards
        int lastAfter;  // pixel size the newest step ends at
    };
    const Case cases[] = {
        {"reset to the value before the drag", 4, 0.0, 0, 0},
        {"reset to another default", 6, 0.0, 1, 6},
        {"reset after the double-click time", 4, 1.0, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // History and tracker are cleared, and the pixel size set back to 4, because the previous
        // case left its own values.
        history = UndoHistory{};
        tracker = EditTracker{};
        settings().pixelSize = 4;
        drag(4, 9);
        // With no pause the reset frame comes 0.05 s after the release frame.
        now += c.pause;
        // The reset frame is not active but double-clicked, as when a slider is reset.
        frame([&c](ProcessingSettings& s) { s.pixelSize = c.resetTo; }, false, true);
        ASSERT_EQ(history.undo.size(), c.steps);
        if (c.steps > 0) EXPECT_EQ(history.undo.back().records[0].after.edit.settings.pixelSize, c.lastAfter);
    }
}

// Edits made in one inactive frame give one step each; a frame with handled set records nothing,
// even though the pixel size changed.
TEST_F(SettingsTracking, OneFrameEditsAreOneStepEachAndHandledOnesNone) {
    frame([](ProcessingSettings& s) { s.tileSafe = true; }, false);
    frame([](ProcessingSettings& s) { s.outlineMode = OutlineMode::Outer; }, false);
    EXPECT_EQ(history.undo.size(), 2u);
    // An operation that recorded its own step: not recorded twice.
    frame([](ProcessingSettings& s) { s.pixelSize = 7; }, false, false, true);
    EXPECT_EQ(history.undo.size(), 2u);
}

// When the generation changes in the middle of an edit, the release records nothing and the
// tracker stops editing.
TEST_F(SettingsTracking, AnEditAcrossANewGenerationRecordsNothing) {
    frame([](ProcessingSettings& s) { s.pixelSize = 6; }, true);
    state.document.generation = 2;
    frame(nullptr, false);
    EXPECT_TRUE(history.undo.empty());
    EXPECT_FALSE(tracker.editing);
}

// The texture is removed in the middle of an edit, so the release frame's before is empty and its
// edit is skipped; nothing is recorded and the tracker stops editing.
TEST_F(SettingsTracking, AnEditWhoseTextureWentRecordsNothing) {
    frame([](ProcessingSettings& s) { s.pixelSize = 6; }, true);
    state.document.textures.clear();
    state.document.activeTexture = -1;
    frame(nullptr, false);
    EXPECT_TRUE(history.undo.empty());
    EXPECT_FALSE(tracker.editing);
}

// The panel of an untextured model bakes its colours while it draws: the
// new texture (pixel size 1 against the default 4) was edited by no row.
TEST_F(SettingsTracking, ATextureMadeWhileTheWindowShowedNoneRecordsNothing) {
    // The texture is taken out, not destroyed, so that it can come back as if it were made during
    // the frame.
    std::unique_ptr<TextureEntry> baked = std::move(state.document.textures[0]);
    state.document.textures.clear();
    state.document.activeTexture = -1;
    // This frame sees no texture, so its before is empty.
    frame(nullptr, false);
    baked->edit.settings.pixelSize = 1;
    state.document.textures.push_back(std::move(baked));
    state.document.activeTexture = 0;
    // Called directly with an empty before and default facts, like the frame in which the panel
    // made the texture; the texture appearing with pixel size 1 records nothing.
    trackChanges(tracker, state.document, history, std::nullopt, FrameFacts{});
    EXPECT_TRUE(history.undo.empty());
    // The next frame's edit starts from the texture as it was made.
    frame([](ProcessingSettings& s) { s.pixelSize = 3; }, false);
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_EQ(history.undo[0].records[0].before.edit.settings.pixelSize, 1);
}

// clampTargetSide keeps a typed side between 1 and the source side: 500 against 100 gives 100, 0
// and -3 give 1, and a source of 0 still gives 1; a preset is cut down to each source side, so 256
// against 100 x 60 gives 100 x 60.
TEST(SettingsRows, OutputSizeStaysWithinTheSource) {
    struct Case {
        int typed, source, stored;
    };
    const Case cases[] = {{500, 100, 100}, {0, 100, 1}, {-3, 60, 1}, {50, 100, 50}, {7, 0, 1}};
    for (const Case& c : cases) EXPECT_EQ(clampTargetSide(c.typed, c.source), c.stored) << c.typed;

    ProcessingSettings settings;
    applyTargetPreset(settings, 64, 100, 60);
    EXPECT_EQ(settings.targetWidth, 64);
    EXPECT_EQ(settings.targetHeight, 60);
    applyTargetPreset(settings, 256, 100, 60);
    EXPECT_EQ(settings.targetWidth, 100);
    EXPECT_EQ(settings.targetHeight, 60);
}

// colorLevelsAfterChange never stores 1: coming up from 0 it gives 2, coming down from 2 or 5 it
// gives 0, and other values are kept, so 2 to 3 gives 3.
TEST(SettingsRows, ColorLevelsSkipOne) {
    struct Case {
        int before, after, stored;
    };
    const Case cases[] = {{0, 1, 2}, {2, 1, 0}, {5, 1, 0}, {2, 3, 3}, {3, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(colorLevelsAfterChange(c.before, c.after), c.stored) << c.before;
}

// With no automatic size found the reset value is 4; otherwise it is autoPixelSize.
TEST(SettingsRows, PixelSizeResetsToTheAutomaticSize) {
    TextureEntry texture;
    EXPECT_EQ(pixelSizeDefault(texture), 4);
    texture.autoPixelSize = 6;
    EXPECT_EQ(pixelSizeDefault(texture), 6);
}

// Builds `count` enabled rules whose from-red is k / 10, so each rule can be recognised after a
// delete; the loop adds count - 1 because the settings already hold one rule, as the single-rule
// case shows.
ProcessingSettings withRules(int count) {
    ProcessingSettings settings;
    settings.colorReplaceEnabled = true;
    for (int k = 1; k < count; ++k) addReplaceRule(settings);
    for (int k = 0; k < count; ++k)
        setReplaceRule(settings, k, ColorReplaceRule{{float(k) / 10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.2f});
    return settings;
}

// A delete moves the later rules up one place and refills the last place with a fresh rule of
// tolerance 0.1; for example, 8 rules with rule 3 deleted leave reds 0 to 0.2 and 0.4 to 0.7.
// Deleting the only rule still leaves one rule and turns replacement off.
TEST(ReplaceRules, DeletingMovesTheLaterRulesUp) {
    struct Case {
        int count, deleted;
        std::vector<float> remainingReds;
        bool stillEnabled;
    };
    const Case cases[] = {
        {3, 0, {0.1f, 0.2f}, true},
        {3, 2, {0.0f, 0.1f}, true},
        {8, 3, {0.0f, 0.1f, 0.2f, 0.4f, 0.5f, 0.6f, 0.7f}, true},
        {1, 0, {0.0f}, false},
    };
    for (const Case& c : cases) {
        ProcessingSettings settings = withRules(c.count);
        deleteReplaceRule(settings, c.deleted);
        ASSERT_EQ(replaceRuleCount(settings), int(c.remainingReds.size())) << c.count;
        EXPECT_EQ(settings.colorReplaceEnabled, c.stillEnabled);
        for (size_t k = 0; k < c.remainingReds.size(); ++k)
            EXPECT_FLOAT_EQ(replaceRule(settings, int(k)).from.x, c.remainingReds[k]) << c.count << " rule " << k;
        // The freed place is a fresh rule again.
        if (c.count > 1) EXPECT_FLOAT_EQ(replaceRule(settings, c.count - 1).tolerance, 0.1f);
    }
}

// Twelve adds stop at eight rules; a fresh rule has from-channels that sum to 0, to-channels that
// sum to 3, and tolerance 0.1.
TEST(ReplaceRules, UpToEightFreshRules) {
    ProcessingSettings settings;
    for (int i = 0; i < 12; ++i) addReplaceRule(settings);
    EXPECT_EQ(replaceRuleCount(settings), 8);
    const ColorReplaceRule fresh = replaceRule(settings, 7);
    EXPECT_FLOAT_EQ(fresh.from.x + fresh.from.y + fresh.from.z, 0.0f);
    EXPECT_FLOAT_EQ(fresh.to.x + fresh.to.y + fresh.to.z, 3.0f);
    EXPECT_FLOAT_EQ(fresh.tolerance, 0.1f);
}

// A found grid sets the pixel size to the cell width, pixelHeight to 0, the grid offset and the
// Mode downscale, and marks the pixel size as touched; with Tile safe on and an x offset of 1 the
// message is a warning. Without a grid the settings stay as they were.
TEST(DetectGrid, FoundGridsSetTheSizeAndSaySo) {
    struct Case {
        bool found, tileSafe;
        int offsetX;
        StatusKind kind;
        const char* text;
    };
    const Case cases[] = {
        {true, true, 1, StatusKind::Warning,
         "Found a 4 x 4 grid, but Tile safe ignores its offset. Turn Tile safe off to line it up."},
        {true, false, 1, StatusKind::Success, "Found a 4 x 4 grid"},
        {false, false, 0, StatusKind::Info, "No grid found. Nothing changed."},
    };
    for (const Case& c : cases) {
        AppState state;
        ProcessingSettings settings;
        settings.tileSafe = c.tileSafe;
        const ProcessingSettings before = settings;
        PixelGridResult grid;
        grid.found = c.found;
        grid.cellWidth = grid.cellHeight = 4;
        grid.offsetX = c.offsetX;
        grid.offsetY = 2;
        applyDetectedGrid(state.document, state.status, settings, grid);
        EXPECT_EQ(state.status.text, c.text);
        EXPECT_EQ(state.status.kind, c.kind);
        if (c.found) {
            EXPECT_EQ(settings.pixelSize, 4);
            EXPECT_EQ(settings.pixelHeight, 0);
            EXPECT_EQ(settings.gridOffsetY, 2);
            EXPECT_EQ(settings.downscaleMethod, DownscaleMethod::Mode);
            EXPECT_TRUE(state.document.pixelSizeTouched);
        } else {
            EXPECT_TRUE(settingsEqual(settings, before));
        }
    }
}

// With a 256 x 128 source and pixel size 4 the output width is 64; scale 2 doubles it to 128, size
// choice 0 gives the source width 256, and scale 0 gives the same as scale 1. The tooltip is empty
// in those last two cases only.
TEST(ExportRow, SizeAndTooltipFollowScaleAndSizeChoice) {
    struct Case {
        int scale, exportSize;
        int width;
        const char* tooltip;
    };
    const Case cases[] = {
        {2, 1, 128, "Output size, 2x. Change it in File > Export Size."},
        {1, 1, 64, ""},
        {1, 0, 256, "Source size, 1x. Change it in File > Export Size."},
        {0, 1, 64, ""},
    };
    for (const Case& c : cases) {
        AppState state;
        EditFixtures::fillDocument(state, 1);
        TextureEntry& texture = *state.document.textures[0];
        texture.source = EditFixtures::shared(256, 128);
        texture.edit.settings.pixelSize = 4;
        state.exportOptions.scale = c.scale;
        state.exportOptions.size = ExportSize(c.exportSize);
        int width = 0, height = 0;
        exportSize(state.exportOptions, texture, width, height);
        EXPECT_EQ(width, c.width) << c.scale << " " << c.exportSize;
        EXPECT_EQ(exportSizeTooltip(state.exportOptions), c.tooltip);
    }
    // An unknown format, 9, gets the PNG label.
    EXPECT_STREQ(exportButtonLabel(ExportFormat::Tim), "Export TIM...");
    EXPECT_STREQ(exportButtonLabel(ExportFormat(9)), "Export PNG...");
}

// Slot A matches only while it holds settings equal to the texture's: an empty slot does not
// match, and any later change to a setting ends the match.
TEST(SettingsSlots, ASlotMatchesUntilASettingChanges) {
    TextureEntry texture;
    EXPECT_FALSE(slotMatchesTexture(texture, SettingsSlotName::A));
    texture.settingsSlots[0] = std::make_shared<const SettingsSlot>(SettingsSlot{texture.edit.settings, -1, "", ""});
    EXPECT_TRUE(slotMatchesTexture(texture, SettingsSlotName::A));
    texture.edit.settings.pixelSize = 9;
    EXPECT_FALSE(slotMatchesTexture(texture, SettingsSlotName::A));
}

}  // namespace

namespace {

// setPickedRuleColor is given the index and pointer of the texture, taken before any change, and
// lands only if that same texture is still at index 0, rule 1 still exists and replacement is
// still on.
TEST(PickedRuleColor, LandsOnlyWhileTheTextureAndRuleRemain) {
    struct Case {
        const char* name;
        std::function<void(AppState&)> meanwhile;
        bool lands;
    };
    const Case cases[] = {
        {"nothing changed", [](AppState&) {}, true},
        {"rule deleted",
         [](AppState& s) { SettingsWindowRules::deleteReplaceRule(s.document.textures[0]->edit.settings, 1); }, false},
        {"another texture at its place",
         [](AppState& s) { s.document.textures.insert(s.document.textures.begin(), EditFixtures::stillTexture(8, 8)); }, false},
        {"replacement off",
         [](AppState& s) { s.document.textures[0]->edit.settings.colorReplaceEnabled = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        UndoHistory history;
        EditFixtures::fillDocument(state, 1);
        state.document.textures[0]->edit.settings.colorReplaceEnabled = true;
        // A second rule is added, so that rule 1 exists and the delete case can remove it.
        SettingsWindowRules::addReplaceRule(state.document.textures[0]->edit.settings);
        const TextureEntry* texture = state.document.textures[0].get();
        c.meanwhile(state);
        const bool landed =
            SettingsWindowRules::setPickedRuleColor(state.document, history, 0, texture, 1, Color{255, 0, 51, 255});
        EXPECT_EQ(landed, c.lands);
        EXPECT_EQ(history.undo.size(), c.lands ? 1u : 0u);
        if (c.lands) {
            const ProcessingSettings& settings = state.document.textures[0]->edit.settings;
            // A blue value of 51 is 51 / 255, which is 0.2.
            EXPECT_FLOAT_EQ(SettingsWindowRules::replaceRule(settings, 1).from.z, 0.2f);
            EXPECT_TRUE(state.document.textures[0]->needsProcessing);
            EXPECT_TRUE(state.document.dirty);
        }
    }
}

// "Pick" says how to pick; a click in the view then lands the colour as one
// step, and the hint goes; a second Pick replaces the first.
TEST(PickedRuleColor, PickShowsItsHintAndLandsThroughTheView) {
    AppState state;
    UndoHistory history;
    EditFixtures::fillDocument(state, 1);
    state.document.textures[0]->edit.settings.colorReplaceEnabled = true;
    SettingsWindowRules::addReplaceRule(state.document.textures[0]->edit.settings);
    const TextureEntry* texture = state.document.textures[0].get();
    // The second Pick, for rule 1, replaces the first one for rule 0, so the colour changes rule 1
    // only and rule 0's green stays 0.
    SettingsWindowRules::startRulePick(state.document, state.focusedTool, state.status, history, 0, texture, 0);
    SettingsWindowRules::startRulePick(state.document, state.focusedTool, state.status, history, 0, texture, 1);
    EXPECT_EQ(state.status.text, "Click the preview to pick a color. Esc cancels.");
    EXPECT_EQ(state.status.kind, StatusKind::Info);
    ASSERT_TRUE(FocusedTools::picking(state.focusedTool));
    // Giving the colour to the view lands it as one step (green 255 becomes 1.0), ends the pick
    // and clears the hint.
    ImageView::deliverColorPick(state.focusedTool, state.status, Color{0, 255, 0, 255});
    EXPECT_FALSE(FocusedTools::picking(state.focusedTool));
    EXPECT_EQ(state.status.text, "");
    EXPECT_EQ(history.undo.size(), 1u);
    EXPECT_FLOAT_EQ(SettingsWindowRules::replaceRule(state.document.textures[0]->edit.settings, 1).from.y, 1.0f);
    EXPECT_FLOAT_EQ(SettingsWindowRules::replaceRule(state.document.textures[0]->edit.settings, 0).from.y, 0.0f);
}

}  // namespace
