/*
 * Checks the VRAM estimate built from a document's textures and export options. It covers
 * per-texture rows sized by export scale and size mode, a framebuffer cost, a colour counter
 * capped at 257, and a key that changes with every input the estimate reads.
 */
#include "app/export/vram_budget.h"

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "core/image_records.h"
#include "support/test_images.h"

namespace {

using namespace VramBudget;

// Fills only the name and the processed image; exportEnabled, the generations and the cells image
// keep whatever TextureEntry starts with.
std::unique_ptr<TextureEntry> textureOf(const std::string& name, const TestImage& image) {
    auto entry = std::make_unique<TextureEntry>();
    entry->name = name;
    copyToSharedImage(entry->processed.image, image.image);
    return entry;
}

TEST(VramBudget, ColourCountTable) {
    struct Case {
        const char* what;
        TestImage image;
        int colors;
    };
    // Alpha takes part in the count: every fully clear pixel counts as one colour whatever its
    // RGB, yet the same red at alpha 128 and 255 counts as two. 64×64 noise holds more colours
    // than the cap, and the count reports 257.
    const Case cases[] = {
        {"one colour", TestImages::solid(4, 4, Color{9, 9, 9, 255}), 1},
        {"clear pixels of any RGB are one colour",
         TestImages::fromPixels(3, 1, {Color{1, 2, 3, 0}, Color{200, 0, 0, 0}, Color{0, 0, 0, 0}}), 1},
        {"half-clear red and red are two", TestImages::fromPixels(2, 1, {Color{255, 0, 0, 128}, Color{255, 0, 0, 255}}),
         2},
        {"counting stops at 257", TestImages::noise(64, 64, 7), 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image& image = c.image.image;
        // The width is widened to int64_t before the multiply, so the pixel count is formed in 64
        // bits.
        EXPECT_EQ(countColorsUpTo257(static_cast<const uint8_t*>(image.data), int64_t(image.width) * image.height),
                  c.colors);
    }
}

TEST(VramBudget, RowsFollowExportScaleAndFlags) {
    AppState state;
    state.document.textures.push_back(textureOf("wall", TestImages::solid(200, 200, Color{10, 20, 30, 255})));
    state.document.textures.push_back(textureOf("skipped", TestImages::solid(8, 8, Color{1, 1, 1, 255})));
    state.document.textures.back()->exportEnabled = false;
    state.document.textures.push_back(textureOf("small", TestImages::solid(64, 64, Color{5, 5, 5, 255})));
    state.exportOptions.scale = 2;

    // At scale 2, 200×200 becomes 400×400 (flagged overPage) and 64×64 becomes 128×128, while the
    // disabled texture gets no row. 320×240 is 76800 pixels, so 153600 bytes means two bytes per
    // pixel.
    const Budget budget = computeVramBudget(state.document, state.exportOptions, 320, 240, 12);
    ASSERT_EQ(budget.rows.size(), 2u);
    EXPECT_EQ(budget.rows[0].name, "wall");
    EXPECT_EQ(budget.rows[0].cost.width, 400);
    EXPECT_EQ(budget.rows[0].cost.height, 400);
    EXPECT_TRUE(budget.rows[0].cost.overPage);
    // textureIndex keeps the document position 2, not the row position 1, because the skipped
    // texture sits between them.
    EXPECT_EQ(budget.rows[1].textureIndex, 2);
    EXPECT_EQ(budget.rows[1].cost.width, 128);
    EXPECT_EQ(budget.textureBytes, budget.rows[0].cost.bytes + budget.rows[1].cost.bytes);
    EXPECT_EQ(budget.framebufferBytes, 153600);
    EXPECT_EQ(budget.triangles, 12);
}

TEST(VramBudget, OutputSizeUsesOnePixelPerCell) {
    AppState state;
    state.document.textures.push_back(textureOf("cells", TestImages::solid(64, 64, Color{1, 2, 3, 255})));
    copyToSharedImage(state.document.textures[0]->processed.cells, TestImages::solid(16, 16, Color{1, 2, 3, 255}).image);
    // Native takes the width from the cells image (16) and Source takes it from the processed
    // image (64), which is why the two images differ in size.
    state.exportOptions.size = ExportSize::Native;
    EXPECT_EQ(computeVramBudget(state.document, state.exportOptions, 0, 0, 0).rows.at(0).cost.width, 16);
    state.exportOptions.size = ExportSize::Source;
    EXPECT_EQ(computeVramBudget(state.document, state.exportOptions, 0, 0, 0).rows.at(0).cost.width, 64);
}

TEST(VramBudget, EmptyAndNegativeFramebuffer) {
    AppState state;
    // A negative framebuffer width yields zero bytes rather than a negative amount.
    const Budget budget = computeVramBudget(state.document, state.exportOptions, -5, 240, 0);
    EXPECT_TRUE(budget.rows.empty());
    EXPECT_EQ(budget.framebufferBytes, 0);
    EXPECT_FALSE(overVram(budget));
}

TEST(VramBudget, KeyChangesWithWhatTheEstimateReads) {
    AppState state;
    state.document.textures.push_back(textureOf("a", TestImages::solid(4, 4, Color{1, 2, 3, 255})));
    const uint64_t base = budgetKey(state.document, state.exportOptions, 320, 240);
    EXPECT_EQ(budgetKey(state.document, state.exportOptions, 320, 240), base);
    const std::function<void(AppState&)> changes[] = {
        [](AppState& s) { s.document.textures[0]->exportEnabled = false; },
        [](AppState& s) { s.document.textures[0]->textureGeneration += 1; },
        [](AppState& s) { s.document.generation += 1; },
        [](AppState& s) { s.exportOptions.scale = 2; },
        [](AppState& s) { s.exportOptions.size = ExportSize::Source; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // Each change starts from a fresh state equal to the base, so each differing key is due to
        // that one change alone.
        AppState changed;
        changed.document.textures.push_back(textureOf("a", TestImages::solid(4, 4, Color{1, 2, 3, 255})));
        changes[i](changed);
        EXPECT_NE(budgetKey(changed.document, changed.exportOptions, 320, 240), base) << i;
    }
    EXPECT_NE(budgetKey(state.document, state.exportOptions, 256, 240), base);
}

}  // namespace
