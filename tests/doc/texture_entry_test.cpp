/*
 * Tests TextureRecords, the operations that change a texture entry's source: replacing it
 * (optionally with a shared frame list and play count), showing another frame, applying a source
 * edit, and counting the colours in a result. Each accepted change marks transparency unknown,
 * resets the source's duration to -1 and asks for reprocessing. Replacing or editing the source
 * also drops the old processed data. Refused changes must leave the entry's edits and source
 * pixels as they were.
 */
#include "doc/texture_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "support/test_images.h"

namespace {

// Copies a test image into shared storage and sets its frame delay. The default of -1 is also the
// duration every entry's source must hold after a change.
SharedImage sharedOf(const TestImage& image, int32_t durationMs = -1) {
    SharedImage shared;
    EXPECT_TRUE(copyToSharedImage(shared, image.image));
    shared.durationMs = durationMs;
    return shared;
}

// Two 3x2 frames with delays of 80 and 120 ms, the second fully transparent. A fresh list is made
// on each call, so pointer comparisons against it are meaningful.
std::shared_ptr<const std::vector<SharedImage>> twoFrames() {
    auto frames = std::make_shared<std::vector<SharedImage>>();
    frames->push_back(sharedOf(TestImage(3, 2, Color{10, 20, 30, 255}), 80));
    frames->push_back(sharedOf(TestImage(3, 2, Color{40, 50, 60, 0}), 120));
    return frames;
}

// An entry with a finished result, as after a processing job.
TextureEntry processedEntry() {
    // Every processed field is filled and the transparency is known, so a test can tell which
    // fields a change resets.
    TextureEntry entry;
    entry.source = sharedOf(TestImage(4, 4, Color{1, 2, 3, 255}));
    entry.sourceTransparency = SourceTransparency::Opaque;  // tested
    entry.processed.image = sharedOf(TestImage(4, 4, Color{9, 9, 9, 255}));
    entry.processed.cells = sharedOf(TestImage(2, 2, Color{9, 9, 9, 255}));
    entry.processed.xEdges = {0, 2, 4};
    entry.processed.yEdges = {0, 2, 4};
    entry.processed.cellMask = {1, 1, 0, 1};
    entry.processed.colorCount = 1;
    entry.needsProcessing = false;
    return entry;
}

// resultShowsSource compares pixel pointers, not pixel values. A replaced or edited source also
// becomes the shown result, while showing another frame keeps the earlier result until it is
// reprocessed.
TEST(TextureEntry, NewSourceOrFrameMakesTransparencyUnknown) {
    struct Case {
        const char* name;
        std::function<bool(TextureEntry&)> change;
        bool resultShowsSource;  // a new frame keeps the last result until the next one
    };
    const Case cases[] = {
        {"new still image", [](TextureEntry& e) {
             // Passing a duration of 1 proves that the source's duration is reset to -1 rather
             // than copied.
             TextureRecords::replaceSource(e, sharedOf(TestImage(5, 5), 1), nullptr);
             return true;
         }, true},
        // The first frame carries its delay (80 ms), which stays with the frame list.
        {"new frames", [](TextureEntry& e) {
             TextureRecords::replaceSource(e, sharedOf(TestImage(3, 2), 0), twoFrames());
             return true;
         }, true},
        {"another frame shown", [](TextureEntry& e) {
             // The entry is set up with a known transparency and a separate result image first, so
             // the Unknown state and the unshared result checked later come from showFrame alone.
             TextureRecords::replaceSource(e, sharedOf(TestImage(3, 2)), twoFrames());
             e.sourceTransparency = SourceTransparency::Some;  // the matcher scanned the first frame
             e.processed.image = sharedOf(TestImage(3, 2));
             return TextureRecords::showFrame(e, 1);
         }, false},
        {"source edit", [](TextureEntry& e) {
             SourceEdit crop;
             crop.op = SourceEditOp::Crop;
             // A crop with no new mask. The returned flag is what the loop asserts on.
             return TextureRecords::addSourceEdit(e, crop, sharedOf(TestImage(2, 2), 0), nullptr);
         }, true},
    };
    for (const Case& c : cases) {
        TextureEntry entry = processedEntry();
        ASSERT_TRUE(c.change(entry)) << c.name;
        EXPECT_EQ(entry.sourceTransparency, SourceTransparency::Unknown) << c.name;
        EXPECT_EQ(entry.source.durationMs, -1) << c.name;
        EXPECT_TRUE(entry.needsProcessing) << c.name;
        EXPECT_EQ(entry.processed.image.image.data == entry.source.image.data, c.resultShowsSource) << c.name;
    }
}

// Starting from frame 1 shows that replacing the source resets the frame index to 0. The source
// then points at the first frame's pixels, and the frame list is shared by pointer rather than
// copied.
TEST(TextureEntry, ReplaceSourceDropsTheOldResult) {
    TextureEntry entry = processedEntry();
    entry.frameIndex = 1;
    const auto frames = twoFrames();
    TextureRecords::replaceSource(entry, sharedOf(TestImage(3, 2)), frames, 3);
    EXPECT_EQ(entry.playCount, 3);
    EXPECT_EQ(entry.source.image.data, (*frames)[0].image.data);
    EXPECT_EQ((*frames)[0].durationMs, 80);  // the shared frame list keeps its delays
    EXPECT_EQ(entry.frames, frames);
    EXPECT_EQ(entry.frameIndex, 0);
    // Every piece of the old processed result is cleared: cells, edges, cell mask and colour
    // count.
    EXPECT_EQ(entry.processed.cells.image.data, nullptr);
    EXPECT_TRUE(entry.processed.xEdges.empty());
    EXPECT_TRUE(entry.processed.yEdges.empty());
    EXPECT_TRUE(entry.processed.cellMask.empty());
    EXPECT_EQ(entry.processed.colorCount, 0);

    // An empty frame list is a still image, which plays no count.
    TextureRecords::replaceSource(entry, sharedOf(TestImage(6, 1)), std::make_shared<std::vector<SharedImage>>(), 3);
    EXPECT_EQ(entry.frames, nullptr);
    EXPECT_EQ(entry.playCount, 0);
    EXPECT_EQ(entry.source.image.width, 6);
}

// A still image has no frames, so showing frame 0 is refused and reprocessing is not requested.
TEST(TextureEntry, ShowFrameRefusesMissingFrames) {
    TextureEntry still = processedEntry();
    EXPECT_FALSE(TextureRecords::showFrame(still, 0));
    EXPECT_FALSE(still.needsProcessing);

    TextureEntry animated;
    TextureRecords::replaceSource(animated, sharedOf(TestImage(3, 2)), twoFrames());
    animated.needsProcessing = false;
    // Index -1 and index 2, one past the last of two frames, are both refused, leaving frame 0
    // shown and no reprocessing asked for.
    for (int index : {-1, 2}) {
        EXPECT_FALSE(TextureRecords::showFrame(animated, index)) << index;
        EXPECT_EQ(animated.frameIndex, 0);
        EXPECT_FALSE(animated.needsProcessing);
    }
    ASSERT_TRUE(TextureRecords::showFrame(animated, 1));
    EXPECT_EQ(animated.frameIndex, 1);
    EXPECT_EQ(animated.source.image.data, (*animated.frames)[1].image.data);
}

// An accepted edit installs the given mask by pointer and raises the mask generation to 1. It also
// flags the image as changed, drops the processed cells and appends the edit to the list.
TEST(TextureEntry, SourceEdits) {
    const SharedImage edited = sharedOf(TestImage(2, 2));
    SourceEdit flip;
    flip.op = SourceEditOp::FlipHorizontal;

    TextureEntry entry = processedEntry();
    const SharedImage newMask = sharedOf(TestImage(2, 2, Color{255, 255, 255, 255}));
    ASSERT_TRUE(TextureRecords::addSourceEdit(entry, flip, edited, &newMask));
    EXPECT_EQ(entry.mask.image.data, newMask.image.data);
    EXPECT_EQ(entry.maskGeneration, 1);
    EXPECT_TRUE(entry.imageChanged);
    EXPECT_EQ(entry.processed.cells.image.data, nullptr);
    ASSERT_EQ(entry.sourceEdits.size(), 1u);
    EXPECT_EQ(entry.sourceEdits[0], flip);

    struct Case {
        const char* name;
        std::function<void(TextureEntry&)> setUp;
        SharedImage editedSource;
    };
    // Each refusal leaves the edit list and the source pixel pointer untouched. The three refused
    // cases are: a texture with frames, a list already at maxSourceEdits, and an edit whose result
    // image is empty.
    const Case refused[] = {
        {"a texture with frames takes no edits",
         [](TextureEntry& e) { TextureRecords::replaceSource(e, sharedOf(TestImage(3, 2)), twoFrames()); }, edited},
        {"at most 64 edits", [&](TextureEntry& e) { e.sourceEdits.assign(maxSourceEdits, flip); }, edited},
        {"an edit that produced no image", [](TextureEntry&) {}, SharedImage{}},
    };
    for (const Case& c : refused) {
        TextureEntry e = processedEntry();
        c.setUp(e);
        const size_t editsBefore = e.sourceEdits.size();
        const void* sourceBefore = e.source.image.data;
        EXPECT_FALSE(TextureRecords::addSourceEdit(e, flip, c.editedSource, nullptr)) << c.name;
        EXPECT_EQ(e.sourceEdits.size(), editsBefore) << c.name;
        EXPECT_EQ(e.source.image.data, sourceBefore) << c.name;
    }
}

// The colours are counted from the cells image when it has pixels, and from the expanded image
// only when it does not.
TEST(TextureEntry, ResultColorCount) {
    const TestImage cells(2, 2, std::vector<Color>{{1, 2, 3, 255}, {1, 2, 3, 10}, {9, 9, 9, 0}, {4, 5, 6, 255}});
    const TestImage expanded(2, 1, std::vector<Color>{{7, 7, 7, 255}, {8, 8, 8, 255}});
    // If the expanded image's two colours were added to the cells' colours the total would exceed
    // 2, so they are not.
    EXPECT_EQ(TextureRecords::countResultColors(cells.image, expanded.image), 2);  // alpha 0 does not count
    EXPECT_EQ(TextureRecords::countResultColors(Image{}, expanded.image), 2);
    EXPECT_EQ(TextureRecords::countResultColors(Image{}, Image{}), 0);

    // 256 x 257 distinct colours: counting stops at 65,536.
    TestImage many(256, 257);
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 256; ++x) many.at(x, y) = Color{uint8_t(x), uint8_t(y), uint8_t(y >> 8), 255};
    EXPECT_EQ(TextureRecords::countResultColors(many.image, Image{}), TextureRecords::maxCountedColors);
}

}  // namespace
