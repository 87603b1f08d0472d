/*
 * Tests applyImageEdit and the other texture edits. An edit request carries the texture index, the
 * SourceEdit to record, the new source, an optional reshaped mask and an undo label. A refused
 * edit sets an error status and leaves the source, the edit list, the undo history and the dirty
 * flag as they were. An accepted edit swaps the source, resets the processed results, marks the
 * texture for processing and pushes one undo step. The other tests cover frame-list replacement,
 * masks loaded from files, the 2 GiB undo cap and transforms applied again on read.
 */
#include "app/document/image_edits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/edit_fixtures.h"
#include "app/document/undo_commands.h"
#include "core/source_transforms.h"
#include "doc/texture_image_edits.h"
#include "io/png_encoder.h"
#include "support/temp_folder.h"

namespace {

using namespace EditFixtures;

// Only op and size are set, which is all these tests need of a crop.
SourceEdit cropEdit(int width, int height) {
    SourceEdit edit;
    edit.op = SourceEditOp::Crop;
    edit.width = width;
    edit.height = height;
    return edit;
}

// A solid image of the given size; the default fill is opaque.
OwnedImage image(int width, int height, Color fill = Color{200, 100, 50, 255}) {
    return OwnedImage(ImageOps::generateColor(width, height, fill));
}

// An image record that claims a size its small buffer does not have: the
// size check must refuse it before any pixel is read.
OwnedImage claimedImage(int width, int height) {
    // Only the header changes: the data still points at one pixel.
    OwnedImage owned = image(1, 1);
    owned.image.width = width;
    owned.image.height = height;
    return owned;
}

TEST(ImageEdits, RefusedEditsChangeNothingAndSayWhy) {
    struct Case {
        const char* name;
        std::function<void(AppState&)> prepare;
        int index;
        std::function<OwnedImage()> makeImage;
        const char* message;
    };
    const auto fine = [] { return image(4, 4); };
    // "gone" uses index 3 in a one-texture document, and "65th edit" stores 64 edits first. A
    // width of 16385 breaks the per-side limit. 8193 x 8193 stays within that limit but is refused
    // for its total pixel count.
    const Case cases[] = {
        {"gone", [](AppState&) {}, 3, fine, "That texture is gone. Nothing changed."},
        {"empty", [](AppState&) {}, 0, [] { return OwnedImage(); }, "Could not make the new image. Nothing changed."},
        {"animated", [](AppState& s) { s.document.textures[0] = animatedTexture(3); }, 0, fine,
         "This edits one image, and this texture has frames. Nothing changed."},
        {"65th edit", [](AppState& s) { s.document.textures[0]->sourceEdits.assign(64, cropEdit(8, 8)); }, 0, fine,
         "This image has too many edits. Export it and open the result to go on."},
        {"too wide", [](AppState&) {}, 0, [] { return claimedImage(16385, 1); },
         "The new image is over the size limit. Nothing changed."},
        {"too many pixels", [](AppState&) {}, 0, [] { return claimedImage(8193, 8193); },
         "The new image is over the size limit. Nothing changed."},
    };
    for (const Case& c : cases) {
        AppState state;
        fillDocument(state, 1);
        c.prepare(state);
        UndoHistory history;
        // The source owner and edit count are captured so the checks can prove a refusal changed
        // nothing.
        const SharedImage before = state.document.textures[0]->source;
        const size_t edits = state.document.textures[0]->sourceEdits.size();
        EXPECT_FALSE(applyImageEdit(state.document, state.services, state.status, history,
                                    {c.index, cropEdit(4, 4), c.makeImage(), image(4, 4), "Crop"}))
            << c.name;
        EXPECT_EQ(state.status.text, c.message) << c.name;
        EXPECT_EQ(state.status.kind, StatusKind::Error) << c.name;
        // Comparing owner pointers checks that the same shared buffer is still installed.
        EXPECT_EQ(state.document.textures[0]->source.owner, before.owner) << c.name;
        EXPECT_EQ(state.document.textures[0]->sourceEdits.size(), edits) << c.name;
        EXPECT_TRUE(history.undo.empty()) << c.name;
        EXPECT_FALSE(state.document.dirty) << c.name;
    }
}

TEST(ImageEdits, TheSixtyFourthEditIsAccepted) {
    AppState state;
    fillDocument(state, 1);
    state.document.textures[0]->sourceEdits.assign(63, cropEdit(8, 8));
    UndoHistory history;
    // With 63 edits stored, the new one makes exactly 64 and is accepted. The empty mask does not
    // block it.
    EXPECT_TRUE(applyImageEdit(state.document, state.services, state.status, history,
                               {0, cropEdit(4, 4), image(4, 4), OwnedImage(), "Crop"}));
    EXPECT_EQ(state.document.textures[0]->sourceEdits.size(), 64u);
}

TEST(ImageEdits, AnEditIsOneStepThatUndoTakesBack) {
    AppState state;
    fillDocument(state, 1);
    TextureEntry& texture = *state.document.textures[0];
    // A mask, a mask path and stale processed cells and edges are set up, so the test can see
    // which are reset and which are kept.
    texture.mask = shared(8, 8, Color{255, 255, 255, 255});
    texture.maskPath = "mask.png";
    texture.processed.cells = shared(2, 2);
    texture.processed.xEdges = {0, 4, 8};
    const SharedImage oldSource = texture.source;
    const SharedImage oldMask = texture.mask;
    UndoHistory history;
    const PaletteLibrary library;

    ASSERT_TRUE(applyImageEdit(state.document, state.services, state.status, history,
                               {0, cropEdit(4, 3), image(4, 3), image(4, 3), "Crop"}));
    EXPECT_EQ(texture.source.image.width, 4);
    // Until processing runs again, the processed image is the new source itself, and the old cells
    // and x edges are dropped.
    EXPECT_EQ(texture.processed.image.owner, texture.source.owner);
    EXPECT_FALSE(texture.processed.cells.owner);
    EXPECT_TRUE(texture.processed.xEdges.empty());
    // The mask becomes the 4 x 3 one passed with the edit, while its path stays.
    EXPECT_EQ(texture.mask.image.height, 3);
    EXPECT_EQ(texture.maskPath, "mask.png");
    EXPECT_EQ(texture.sourceEdits.size(), 1u);
    EXPECT_TRUE(texture.needsProcessing);
    EXPECT_FALSE(texture.imageChanged);  // uploaded (no context here: only the flag)
    EXPECT_TRUE(state.document.dirty);
    EXPECT_EQ(state.document.generation, 0);  // a running job lands, then runs again
    EXPECT_EQ(undoLabel(history), "Crop");

    // Undo puts back the old source and mask owners and empties the edit list again.
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(texture.source.owner, oldSource.owner);
    EXPECT_EQ(texture.mask.owner, oldMask.owner);
    EXPECT_TRUE(texture.sourceEdits.empty());
    EXPECT_EQ(state.status.text, "Undid Crop.");
    EXPECT_EQ(state.status.kind, StatusKind::Info);
    EXPECT_EQ(state.document.generation, 0);  // same frame list

    redo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(texture.source.image.width, 4);
    EXPECT_EQ(texture.sourceEdits.size(), 1u);
    EXPECT_EQ(state.status.text, "Redid Crop.");
}

TEST(ImageEdits, AMaskTheEditCannotUseIsDroppedAndTheEditGoesOn) {
    struct Case {
        const char* name;
        std::function<OwnedImage()> mask;
    };
    // The two kinds of unusable mask: none at all, or one 16385 wide, over the side limit.
    const Case cases[] = {
        {"none", [] { return OwnedImage(); }},
        {"over the limit", [] { return claimedImage(16385, 2); }},
    };
    for (const Case& c : cases) {
        AppState state;
        fillDocument(state, 1);
        state.document.textures[0]->mask = shared(8, 8);
        const SharedImage oldMask = state.document.textures[0]->mask;
        const int maskGeneration = state.document.textures[0]->maskGeneration;
        UndoHistory history;
        EXPECT_TRUE(applyImageEdit(state.document, state.services, state.status, history,
                                   {0, cropEdit(4, 4), image(4, 4), c.mask(), "Crop"}))
            << c.name;
        // The old mask and its generation stay, while the source is still replaced.
        EXPECT_EQ(state.document.textures[0]->mask.owner, oldMask.owner) << c.name;
        EXPECT_EQ(state.document.textures[0]->maskGeneration, maskGeneration) << c.name;
        EXPECT_EQ(state.document.textures[0]->source.image.width, 4) << c.name;
    }
}

TEST(ImageEdits, TheOldestStepsGoWhenImagesPassTwoGib) {
    AppState state;
    fillDocument(state, 1);
    UndoHistory history;
    // Two older steps that each claim to hold a 1 GiB image of their own.
    for (int i = 0; i < 2; ++i) {
        UndoEntry entry;
        entry.label = "Replace Image";
        EditRecord record;
        auto owner = std::make_shared<const OwnedImage>(ImageOps::generateColor(1, 1, Color{}));
        record.before.source.owner = owner;
        record.before.source.image = owner->image;
        // Only the header claims 16384 x 16384 pixels of four channels, which is 1 GiB for each
        // step.
        record.before.source.image.width = record.before.source.image.height = 16384;
        entry.records.push_back(std::move(record));
        history.undo.push_back(std::move(entry));
    }
    // The two old steps plus the new one pass the cap, so the oldest step goes. The history grows
    // to three and falls back to two, and the status becomes a warning.
    ASSERT_TRUE(applyImageEdit(state.document, state.services, state.status, history,
                               {0, cropEdit(4, 4), image(4, 4), OwnedImage(), "Crop"}));
    EXPECT_EQ(state.status.text, "Done. The oldest undo steps were dropped to save memory.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    EXPECT_EQ(history.undo.size(), 2u);
    EXPECT_EQ(undoLabel(history), "Crop");
}

TEST(ImageEdits, ANewImageOrFrameListIsOneStep) {
    struct Case {
        const char* name;
        int pixelSize;  // before; the automatic one is 1 for the 8 x 8 source
        int expected;   // 300 px wide: automatic 2
    };
    const Case cases[] = {{"automatic", 1, 2}, {"chosen by the user", 5, 5}};
    for (const Case& c : cases) {
        AppState state;
        fillDocument(state, 1);
        TextureEntry& texture = *state.document.textures[0];
        // In the "automatic" case the stored pixel size equals autoPixelSize, so it follows the
        // new automatic size of 2. A user's 5 differs from it and is kept.
        texture.autoPixelSize = 1;
        texture.edit.settings.pixelSize = c.pixelSize;
        // processing = true stands for a running job. The replacement clears it and sets
        // needsProcessing instead.
        texture.sourceEdits.push_back(cropEdit(8, 8));
        texture.processing = true;
        UndoHistory history;
        const PaletteLibrary library;
        const SharedImage old = texture.source;
        // The first frame becomes the source, and the 600-wide image becomes loadedImage.
        auto frames = std::make_shared<std::vector<SharedImage>>();
        frames->push_back(shared(300, 10));
        frames->push_back(shared(300, 10));
        replaceTextureFramesWithUndo(state.document, state.services, history, 0, frames, shared(600, 10),
                                     "Slice Frames");
        EXPECT_EQ(texture.edit.settings.pixelSize, c.expected) << c.name;
        EXPECT_EQ(texture.autoPixelSize, 2) << c.name;
        EXPECT_EQ(texture.source.owner, (*frames)[0].owner) << c.name;
        EXPECT_EQ(texture.loadedImage.image.width, 600) << c.name;
        EXPECT_EQ(texture.sourceEdits.size(), 1u) << c.name;
        EXPECT_FALSE(texture.processing) << c.name;
        EXPECT_TRUE(texture.needsProcessing) << c.name;
        // A new frame list raises generation to 1, and undoing it raises it again, to 2.
        EXPECT_EQ(state.document.generation, 1) << c.name;
        EXPECT_EQ(undoLabel(history), "Slice Frames") << c.name;

        undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
        EXPECT_EQ(texture.source.owner, old.owner) << c.name;
        EXPECT_FALSE(texture.frames) << c.name;
        EXPECT_EQ(texture.autoPixelSize, 1) << c.name;
        EXPECT_EQ(texture.edit.settings.pixelSize, c.pixelSize) << c.name;
        EXPECT_EQ(state.document.generation, 2) << c.name;  // the frame list changed back
        EXPECT_EQ(state.status.text, "Undid Slice Frames.") << c.name;
    }
}

TEST(ImageEdits, UndoAndRedoBringTheFramesBackWithTheirPlayCount) {
    AppState state;
    fillDocument(state, 1);
    TextureEntry& texture = *state.document.textures[0];
    auto frames = std::make_shared<std::vector<SharedImage>>();
    frames->push_back(shared(300, 10));
    frames->push_back(shared(300, 10));
    // This sets up an animated texture with a play count of 3, outside the undo history.
    TextureRecords::replaceSource(texture, (*frames)[0], frames, 3);
    UndoHistory history;
    const PaletteLibrary library;
    // A null frame list replaces the animation with one still image, which resets the frames and
    // the play count.
    replaceTextureFramesWithUndo(state.document, state.services, history, 0, nullptr, shared(600, 10), "Replace Image");
    EXPECT_FALSE(texture.frames);
    EXPECT_EQ(texture.playCount, 0);

    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(texture.frames, frames);
    EXPECT_EQ(texture.playCount, 3);
    redo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_FALSE(texture.frames);
    EXPECT_EQ(texture.playCount, 0);
}

TEST(ImageEdits, MasksFromFiles) {
    TestSupport::TempFolder folder;
    const std::string path = (folder / "mask.png").string();
    OwnedImage file = image(2, 1, Color{255, 255, 255, 255});
    // The second pixel is set to black, so the file is white and then black.
    static_cast<Color*>(file.image.data)[1] = Color{0, 0, 0, 255};
    ASSERT_TRUE(savePng(file.image, path));

    AppState state;
    fillDocument(state, 1);
    // With three edits stored, a mask set now records 3 as its maskEditBase.
    state.document.textures[0]->sourceEdits.assign(3, cropEdit(8, 8));
    UndoHistory history;
    // The document changed.
    EXPECT_FALSE(setMaskFromFile(textureEditRefs(state, history), 0, state.document.generation + 1, path));
    // An empty path fails too.
    EXPECT_FALSE(setMaskFromFile(textureEditRefs(state, history), 0, state.document.generation, ""));
    // A missing file fails with an error status naming the file.
    EXPECT_FALSE(
        setMaskFromFile(textureEditRefs(state, history), 0, state.document.generation, (folder / "none.png").string()));
    EXPECT_EQ(state.status.text, "Could not load mask: none.png");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    // None of the failed calls pushed an undo step.
    EXPECT_TRUE(history.undo.empty());

    ASSERT_TRUE(setMaskFromFile(textureEditRefs(state, history), 0, state.document.generation, path));
    const TextureEntry& texture = *state.document.textures[0];
    EXPECT_EQ(undoLabel(history), "Mask");
    EXPECT_EQ(texture.maskPath, path);
    EXPECT_EQ(texture.maskEditBase, 3);
    EXPECT_TRUE(texture.needsProcessing);
    // Stretched to the 8 x 8 source, nearest neighbour: left half white.
    ASSERT_EQ(texture.mask.image.width, 8);
    ASSERT_EQ(texture.mask.image.height, 8);
    const Color* pixels = static_cast<const Color*>(texture.mask.image.data);
    // On the first row, pixel 3 is the last of the left half and pixel 4 the first of the right
    // half.
    EXPECT_EQ(pixels[3].r, 255);
    EXPECT_EQ(pixels[4].r, 0);

    // Without a source the file keeps its own size.
    TextureEntry bare;
    SharedImage loaded;
    // The bare texture has no source, so the loaded mask keeps the file's width of 2.
    EXPECT_TRUE(loadMaskImage(bare, path, loaded));
    EXPECT_EQ(loaded.image.width, 2);

    EXPECT_TRUE(clearTextureMask(state.document, state.activePaletteIndex, &history, {0, 4}));
    EXPECT_FALSE(texture.mask.owner);
    EXPECT_EQ(texture.maskPath, "");
    EXPECT_EQ(texture.maskEditBase, 0);
    EXPECT_EQ(undoLabel(history), "Mask");
    // A second clear finds no mask, returns false and adds no step. The history holds only the
    // mask set and the first clear.
    EXPECT_FALSE(clearTextureMask(state.document, state.activePaletteIndex, &history, {0}));
    EXPECT_EQ(history.undo.size(), 2u);
}

TEST(ImageEdits, SavedEditsAreAppliedAgainOnRead) {
    // stillTexture gives a pointer, and its entry is moved into a local.
    TextureEntry texture = std::move(*stillTexture(6, 4));
    texture.mask = shared(6, 4);
    SourceEdit rotate;
    rotate.op = SourceEditOp::Rotate;
    rotate.quarterTurns = 1;
    // One quarter turn makes the 6 x 4 source 4 x 6 and turns the mask the same way. It also
    // records the edit and sets imageChanged.
    ASSERT_TRUE(applyTransformToTexture(texture, rotate));
    EXPECT_EQ(texture.source.image.width, 4);
    EXPECT_EQ(texture.source.image.height, 6);
    EXPECT_EQ(texture.mask.image.width, 4);
    EXPECT_EQ(texture.sourceEdits.size(), 1u);
    EXPECT_TRUE(texture.imageChanged);
    EXPECT_EQ(texture.processed.image.owner, texture.source.owner);

    // A crop the image cannot hold fails and changes nothing.
    const SharedImage kept = texture.source;
    // A 50 x 50 crop cannot fit in the 4 x 6 image.
    EXPECT_FALSE(applyTransformToTexture(texture, cropEdit(50, 50)));
    EXPECT_EQ(texture.source.owner, kept.owner);
    EXPECT_EQ(texture.sourceEdits.size(), 1u);

    TextureEntry animated = std::move(*animatedTexture(2));
    // A texture with frames refuses the transform.
    EXPECT_FALSE(applyTransformToTexture(animated, rotate));
}

}  // namespace
