/*
 * Tests the undo history: how edits become undo entries, the cap on step count, how the label is
 * chosen from the kind of change, undo groups, and amending the newest step during a continuous
 * edit. It also tests render-settings equality and the image-byte count that trims old steps above
 * 2 GiB. The helpers build records that differ only in pixel size. ClaimedImages fakes large
 * shared images so the byte totals reach gigabytes without allocating them. Each test builds its
 * own UndoHistory, and some push onto undo and redo directly instead of recording.
 */
#include "doc/undo_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "support/test_images.h"

namespace {

// A record whose after differs from before by the pixel size.
EditRecord settingsRecord(int texture, int fromSize, int toSize) {
    // All other fields keep their defaults, so before and after differ only in pixelSize; with
    // fromSize equal to toSize the record counts as unchanged, which the first test relies on.
    EditRecord record;
    record.textureIndex = texture;
    record.before.edit.settings.pixelSize = fromSize;
    record.after.edit.settings.pixelSize = toSize;
    return record;
}

// Wraps one record in an entry, used to fill the undo and redo lists directly without going
// through recordEdit.
UndoEntry entryWith(EditRecord record) {
    UndoEntry entry;
    entry.label = "Settings";
    entry.records.push_back(std::move(record));
    return entry;
}

// A shared image whose record claims width x height while its owner holds
// one small real buffer: the byte count reads only the record, so the 2 GiB
// limit is reached without allocating it.
struct ClaimedImages {
    // Holds every owner for the fixture's lifetime, so each returned image keeps its real buffer.
    std::vector<std::shared_ptr<const OwnedImage>> owners;

    SharedImage make(int width, int height) {
        // The real pixels are a single 1 x 1 buffer; only the width and height set below are
        // large.
        auto owner = std::make_shared<const OwnedImage>(ImageOps::generateColor(1, 1, Color{0, 0, 0, 255}));
        owners.push_back(owner);
        SharedImage image;
        image.owner = owner;
        // Copies the owner's image descriptor and then overrides its dimensions, so the image
        // claims width x height while the buffer stays 1 x 1.
        image.image = owner->image;
        image.image.width = width;
        image.image.height = height;
        return image;
    }
};

// Two distinct images of this side reach the 2 GiB trim limit.
constexpr int gibSide = 16384;  // 16384 x 16384 x 4 bytes = 1 GiB

TEST(UndoHistory, RecordingSkipsUnchangedRecordsAndKeepsRedo) {
    UndoHistory history;
    // A redo entry placed beforehand, to show that a record which pushes nothing leaves redo
    // alone.
    history.redo.push_back(entryWith(settingsRecord(0, 4, 5)));
    // 4 to 4 is unchanged, so no entry is pushed and the redo entry survives.
    recordEdit(history, settingsRecord(0, 4, 4));
    EXPECT_TRUE(history.undo.empty());
    EXPECT_EQ(history.redo.size(), 1u);

    std::vector<EditRecord> mixed;
    mixed.push_back(settingsRecord(0, 4, 4));
    mixed.push_back(settingsRecord(1, 4, 8));
    // The unchanged record is dropped and the changed one (texture 1) forms a single entry;
    // because a step was pushed, redo is cleared.
    recordEdits(history, std::move(mixed));
    ASSERT_EQ(history.undo.size(), 1u);
    ASSERT_EQ(history.undo[0].records.size(), 1u);
    EXPECT_EQ(history.undo[0].records[0].textureIndex, 1);
    EXPECT_TRUE(history.redo.empty());
}

TEST(UndoHistory, TheHundredAndFirstStepDropsTheOldest) {
    UndoHistory history;
    // Step i goes from i + 1 to i + 2, so the first step's before is 1; once the cap of 100 is
    // passed, that step is dropped, leaving befores from 2 to 101.
    for (int i = 0; i < 101; ++i) recordEdit(history, settingsRecord(0, i + 1, i + 2));
    ASSERT_EQ(history.undo.size(), 100u);
    EXPECT_EQ(history.undo.front().records[0].before.edit.settings.pixelSize, 2);
    EXPECT_EQ(history.undo.back().records[0].before.edit.settings.pixelSize, 101);
}

TEST(UndoHistory, LabelsFollowTheFirstKindOfChangeAnyRecordHas) {
    // Non-null pointers, so assigning them differs from a default snapshot's mask owner and
    // settings slot.
    const auto slot = std::make_shared<const SettingsSlot>();
    const auto mask = std::make_shared<const OwnedImage>();
    struct Case {
        const char* label;
        std::function<void(EditSnapshot&)> change;
    };
    // Several cases change more than one kind at once, and the expected label is the kind that
    // ranks first: recipe plus palette gives Recipe, mask plus palette gives Mask, palette plus
    // export toggle gives Palette, and export toggle plus pixel size gives Export Toggle.
    const Case cases[] = {
        {"Recipe", [](EditSnapshot& s) { s.edit.recipeId = "r"; s.edit.paletteId = "p"; }},
        {"Mask", [](EditSnapshot& s) { s.maskPath = "m.png"; s.edit.paletteId = "p"; }},
        {"Mask", [](EditSnapshot& s) { s.maskEditBase = 2; }},
        {"Mask", [&](EditSnapshot& s) { s.mask.owner = mask; }},
        {"Palette", [](EditSnapshot& s) { s.edit.paletteId = "p"; s.exportEnabled = false; }},
        {"Palette", [](EditSnapshot& s) { s.edit.paletteIndex = 3; }},  // both ids empty: the index decides
        {"Export Toggle", [](EditSnapshot& s) { s.exportEnabled = false; s.edit.settings.pixelSize = 9; }},
        {"Settings", [](EditSnapshot& s) { s.edit.settings.pixelSize = 9; }},
        {"Settings", [](EditSnapshot& s) { s.processAsColor = true; }},
        {"Settings", [&](EditSnapshot& s) { s.settingsSlots[1] = slot; }},
    };
    for (const Case& c : cases) {
        // Only the second of two default records is changed, so the label has to come from
        // whichever record changed, not just the first.
        std::vector<EditRecord> records(2);
        c.change(records[1].after);
        EXPECT_FALSE(editRecordUnchanged(records[1])) << c.label;
        EXPECT_EQ(undoLabelForChange(records), c.label);
    }
    // A non-empty id decides alone: another index is the same palette.
    EditRecord moved;
    // Both ids are equal and non-empty, so the paletteIndex that differs on the next line does not
    // count as a change.
    moved.before.edit.paletteId = moved.after.edit.paletteId = "builtin:a";
    moved.after.edit.paletteIndex = 5;
    EXPECT_TRUE(editRecordUnchanged(moved));
}

TEST(UndoHistory, GroupsPushOnlyWhatChanged) {
    UndoHistory history;
    // The same default snapshot is given at begin and end, so the document settings do not change.
    const DocumentSettingsSnapshot settings;
    beginUndoGroup(history, "Reset", settings);
    recordEdit(history, settingsRecord(0, 4, 4));
    // The group gathered only an unchanged record and the settings are equal, so nothing is
    // pushed, but the group still closes.
    endUndoGroup(history, settings);
    EXPECT_TRUE(history.undo.empty());
    EXPECT_FALSE(history.groupOpen);

    DocumentSettingsSnapshot scaled = settings;
    scaled.exportOptions.scale = 4;
    // No records are gathered, but the settings differ at the end, so an entry is still pushed and
    // marked as holding document settings.
    beginUndoGroup(history, "Export Scale", settings);
    endUndoGroup(history, scaled);
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_TRUE(history.undo[0].records.empty());
    EXPECT_TRUE(history.undo[0].hasDocumentSettings);
    EXPECT_EQ(history.undo[0].label, "Export Scale");

    // Beginning again discards what the open group gathered.
    beginUndoGroup(history, "First", settings);
    recordEdit(history, settingsRecord(0, 4, 5));
    // Beginning Second while First is open drops First's texture 0 record, so Second holds
    // textures 1 and 2; undo has 2 entries, Export Scale and Second.
    beginUndoGroup(history, "Second", settings);
    recordEdit(history, settingsRecord(1, 4, 6));
    recordEdit(history, settingsRecord(2, 4, 7));
    endUndoGroup(history, settings);
    ASSERT_EQ(history.undo.size(), 2u);
    EXPECT_EQ(history.undo[1].label, "Second");
    ASSERT_EQ(history.undo[1].records.size(), 2u);
    EXPECT_EQ(history.undo[1].records[0].textureIndex, 1);
    EXPECT_FALSE(history.undo[1].hasDocumentSettings);
}

TEST(UndoHistory, AContinuousEditAmendsItsStep) {
    UndoHistory history;
    // An empty history has no newest step to amend.
    EXPECT_FALSE(canAmendNewestEdit(history, 0));
    recordEdit(history, settingsRecord(0, 4, 5));
    // The newest entry is a single record for texture 0, so only texture 0 may amend it.
    EXPECT_TRUE(canAmendNewestEdit(history, 0));
    EXPECT_FALSE(canAmendNewestEdit(history, 1));

    EditSnapshot later;
    later.edit.settings.pixelSize = 7;
    later.edit.paletteId = "builtin:a";
    // Replaces the newest record's after with later; the palette id it brings outranks the
    // pixel-size change, so the label becomes Palette.
    amendNewestEdit(history, later);
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_EQ(history.undo[0].records[0].after.edit.settings.pixelSize, 7);
    EXPECT_EQ(undoLabel(history), "Palette");

    // Dragged back to where it started: no step is left.
    EditSnapshot start;
    start.edit.settings.pixelSize = 4;
    // The after is now equal to the default before with pixel size 4, so the record is unchanged
    // and the amend removes the step.
    amendNewestEdit(history, start);
    EXPECT_TRUE(history.undo.empty());

    const DocumentSettingsSnapshot settings;
    DocumentSettingsSnapshot changed = settings;
    changed.exportOptions.atlasPadding = 3;
    // The settings differ between begin and end, so the entry pushed at endUndoGroup carries
    // document settings.
    beginUndoGroup(history, "Padding", settings);
    recordEdit(history, settingsRecord(0, 4, 5));
    EXPECT_FALSE(canAmendNewestEdit(history, 0));  // group open
    endUndoGroup(history, changed);
    EXPECT_FALSE(canAmendNewestEdit(history, 0));  // holds document settings
}

TEST(UndoHistory, RenderSettingsCompareEveryFieldAndNaNNeverEquals) {
    RetroPreviewSettings a;
    EXPECT_TRUE(renderSettingsEqual(a, a));
    RetroPreviewSettings b = a;
    // Changing one component of a vector field is enough to make the settings unequal.
    b.fogColor.z = 0.0f;
    EXPECT_FALSE(renderSettingsEqual(a, b));
    b = a;
    b.wireframeOverlay = true;
    EXPECT_FALSE(renderSettingsEqual(a, b));
    b = a;
    // NaN never compares equal, so even comparing b with itself gives false.
    b.ambient = std::nanf("");
    EXPECT_FALSE(renderSettingsEqual(b, b));
}

TEST(UndoHistory, ImageBytesCountEachSharedBufferOnce) {
    ClaimedImages images;
    // A single 1 GiB claimed image used as the before, after and loaded image in every record.
    const SharedImage shared = images.make(gibSide, gibSide);
    UndoHistory history;
    for (int i = 0; i < 3; ++i) {
        EditRecord record = settingsRecord(0, 4 + i, 5 + i);
        // Three entries, each using the shared owner several times, add up to 1 GiB, because each
        // owner is counted once.
        record.before.source = record.after.source = shared;
        record.before.loadedImage = shared;
        history.undo.push_back(entryWith(std::move(record)));
    }
    auto frames = std::make_shared<std::vector<SharedImage>>();
    frames->push_back(shared);
    // The frames list repeats the shared image, which is not counted again, and adds a 10 x 10
    // claimed image of 10 * 10 * 4 = 400 bytes.
    frames->push_back(images.make(10, 10));
    EditRecord animated = settingsRecord(0, 1, 2);
    animated.after.frames = frames;
    animated.after.mask = images.make(gibSide, gibSide);  // masks are not counted
    history.redo.push_back(entryWith(std::move(animated)));
    // 1 GiB for the shared owner plus 400 bytes for the small frame; the 1 GiB mask adds nothing,
    // and redo is included. This is not above 2 GiB, so trimming does nothing and returns false.
    EXPECT_EQ(undoImageBytes(history), (uint64_t(1) << 30) + 400u);
    EXPECT_FALSE(trimUndoMemory(history));
    EXPECT_EQ(history.undo.size(), 3u);
}

TEST(UndoHistory, TrimDropsOldStepsUntilTwoGibButKeepsTheNewest) {
    ClaimedImages images;
    // An entry whose one record replaces the source image from with to.
    const auto replacement = [](const SharedImage& from, const SharedImage& to) {
        EditRecord record;
        record.before.source = from;
        record.after.source = to;
        return entryWith(std::move(record));
    };
    std::vector<SharedImage> gib;
    // Four distinct 1 GiB owners, so each counts separately.
    for (int i = 0; i < 4; ++i) gib.push_back(images.make(gibSide, gibSide));
    const SharedImage small = images.make(8, 8);

    // Each step replaces a 1 GiB image by another: 4 GiB in 3 steps, then
    // 3 GiB in 2, then 2 GiB in the newest, which is not above the limit.
    UndoHistory chain;
    for (size_t i = 0; i < 3; ++i) chain.undo.push_back(replacement(gib[i], gib[i + 1]));
    EXPECT_TRUE(trimUndoMemory(chain));
    ASSERT_EQ(chain.undo.size(), 1u);
    // The kept step is the newest one, gib[2] to gib[3].
    EXPECT_EQ(chain.undo[0].records[0].before.source.owner, gib[2].owner);
    EXPECT_EQ(undoImageBytes(chain), uint64_t(2) << 30);

    // The newest step stays even when it alone holds 3 GiB.
    UndoHistory heavy;
    heavy.undo.push_back(replacement(small, small));
    UndoEntry newest = replacement(gib[0], gib[1]);
    // The loaded image adds a third distinct owner, bringing the newest step alone to 3 GiB.
    newest.records[0].after.loadedImage = gib[2];
    heavy.undo.push_back(std::move(newest));
    // Returns true because the small, oldest step was dropped.
    EXPECT_TRUE(trimUndoMemory(heavy));
    ASSERT_EQ(heavy.undo.size(), 1u);
    EXPECT_EQ(undoImageBytes(heavy), uint64_t(3) << 30);

    // With one step there is nothing to trim; the redo list still counts.
    EXPECT_FALSE(trimUndoMemory(heavy));
    heavy.undo.push_back(replacement(small, small));
    // The redo entry adds another distinct 1 GiB, counted once although it appears as both before
    // and after.
    heavy.redo.push_back(replacement(gib[3], gib[3]));
    // Trimming drops the small, oldest undo step. The newest undo step and the redo entry both
    // stay, as the sizes show.
    EXPECT_TRUE(trimUndoMemory(heavy));
    EXPECT_EQ(heavy.undo.size(), 1u);
    EXPECT_EQ(heavy.redo.size(), 1u);
}

}  // namespace
