/*
 * Checks the status bar's facts and layout: the number texts, the per-texture VRAM cost table, the
 * facts gathered from an AppState whose texture comes from the texture helper, the model
 * statistics tooltip, and the width plan in which facts give way to a message. The plan tests
 * build their widths with narrowing. That fixes facts at 50 px, separators at 10 and the state and
 * Details at 40, so every expected number can be worked out by hand.
 */
#include "app/state/app_state.h"
#include "app/view/status_bar_facts.h"

#include <gtest/gtest.h>

#include "app/export/vram_cost.h"
#include "core/image_records.h"
#include "support/test_images.h"
#include "models/model.h"

namespace {

using namespace StatusBarFacts;

// Memory switches to MiB only from 1048576 bytes. One byte less shows 1024.0 KiB after rounding to
// a tenth, and 2080 bytes (2.03 KiB) shows 2.0. No colours gives no text, and from 65536 colours a
// "+" is added.
TEST(StatusBarFacts, NumberFormats) {
    struct Case {
        std::string got, expected;
    };
    const std::vector<Case> cases = {
        {memoryText(1048576), "PS1 VRAM 1.0 MiB"},
        {memoryText(1048575), "PS1 VRAM 1024.0 KiB"},
        {memoryText(2080), "PS1 VRAM 2.0 KiB"},
        {memoryText(0), "PS1 VRAM 0.0 KiB"},
        {colorsText(0), ""},
        {colorsText(300), "Colors: 300"},
        {colorsText(65535), "Colors: 65535"},
        {colorsText(65536), "Colors: 65536+"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(VramCost, PerTextureTable) {
    struct Case {
        int w, h, colors, bits;
        int64_t bytes;
        bool overPage, overColors;
    };
    // The bit depth follows the colour count: 16 gives 4 bits, 17 already 8, and 300 gives 15 with
    // overColors. At 64 x 64, 4 bits take 2048 bytes plus 16 palette entries of 2 bytes, 2080 in
    // all. 8 bits take 4096 plus 256 entries, 4608, and 15 bits take 8192 with no palette. 400
    // wide at 8 bits is past the page, and a negative width leaves only the 16-entry palette, 32
    // bytes.
    const std::vector<Case> cases = {
        {64, 64, 16, 4, 2080, false, false},
        {64, 64, 17, 8, 4608, false, false},
        {64, 64, 300, 15, 8192, false, true},
        {5, 1, 2, 4, (2 * 1 + 16) * 2, false, false},  // ceil(5 / 4) units a row
        {400, 400, 256, 8, (200 * 400 + 256) * 2, true, false},
        {-3, 10, 0, 4, 32, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.colors);
        const VramBudget::TextureCost cost = VramBudget::textureVramCost(c.w, c.h, c.colors);
        EXPECT_EQ(cost.bits, c.bits);
        EXPECT_EQ(cost.bytes, c.bytes);
        EXPECT_EQ(cost.overPage, c.overPage);
        EXPECT_EQ(cost.overColors, c.overColors);
    }
}

// Builds an entry whose processing is done: a solid w x h result, a cells image only when cellsW
// is positive, and the given colour count. needsProcessing is cleared so the state reads Ready.
std::unique_ptr<TextureEntry> texture(const std::string& name, int w, int h, int cellsW, int cellsH, int colors) {
    auto entry = std::make_unique<TextureEntry>();
    entry->name = name;
    copyToSharedImage(entry->processed.image, TestImages::solid(w, h, Color{1, 2, 3, 255}).image);
    if (cellsW > 0) copyToSharedImage(entry->processed.cells, TestImages::solid(cellsW, cellsH, Color{1, 2, 3, 255}).image);
    entry->processed.colorCount = colors;
    entry->needsProcessing = false;
    return entry;
}

TEST(StatusBarFacts, GatheredFactsTable) {
    // Scale 0 in the last case prices the 75 x 50 result itself at 4 bits: (19 * 50 + 16) * 2 =
    // 1932 bytes, shown as 1.9 KiB.
    struct Case {
        const char* name;
        int exportSize, exportScale;
        int colors;
        bool transparent;
        bool viewVisible;
        float zoom;
        std::array<std::string, factCount> texts;
        bool overPage;
    };
    // A 300 x 200 texture processed to 75 x 50 cells.
    const std::vector<Case> cases = {
        {"native at scale 2: 150 x 100 export", 1, 2, 16, false, true, 1.5f,
         {"75 x 50", "Colors: 16", "4 bpp", "PS1 VRAM 7.5 KiB", "150%"}, false},
        {"source size at scale 2: 600 x 400 export", 0, 2, 16, false, false, 1.5f,
         {"75 x 50", "Colors: 16", "4 bpp", "PS1 VRAM 117.2 KiB", ""}, true},
        {"transparency takes a colour", 1, 1, 16, true, true, 0.0f,
         {"75 x 50", "Colors: 16", "8 bpp", "PS1 VRAM 4.2 KiB", ""}, false},
        {"not processed yet: no colours", 1, 0, 0, false, true, 0.333f,
         {"75 x 50", "", "4 bpp", "PS1 VRAM 1.9 KiB", "33%"}, false},
    };
    // The size fact is the 75 x 50 cells. At export size 1 and scale 2, the 150 x 100 export at 4
    // bits is 38 units by 100 rows plus 16 palette units: (3800 + 16) * 2 = 7632 bytes, 7.5 KiB.
    // Transparency needs a 17th colour and so 8 bits. Zoom shows only with a visible view and a
    // nonzero zoom, 0.333 as 33%.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.document.textures.push_back(texture("crate", 300, 200, 75, 50, c.colors));
        state.document.textures[0]->processed.hasTransparency = c.transparent;
        state.document.activeTexture = 0;
        state.exportOptions.size = ExportSize(c.exportSize);
        state.exportOptions.scale = c.exportScale;
        const Facts facts = gather(state.document, state.exportOptions, c.viewVisible, c.zoom);
        EXPECT_STREQ(facts.state, "Ready");
        EXPECT_EQ(facts.name, "crate");
        EXPECT_EQ(facts.texts, c.texts);
        EXPECT_EQ(facts.overPage, c.overPage);
    }
}

// With no textures the state is still Ready, and every fact and the name are empty.
TEST(StatusBarFacts, StateAndNameWithoutFacts) {
    AppState state;
    Facts facts = gather(state.document, state.exportOptions, true, 1.0f);
    EXPECT_STREQ(facts.state, "Ready");
    EXPECT_EQ(facts.name, "");
    EXPECT_EQ(facts.texts, (std::array<std::string, factCount>{}));

    state.document.textures.push_back(texture("a", 4, 4, 0, 0, 3));
    state.document.textures.push_back(texture("b", 4, 4, 0, 0, 3));
    state.document.textures[1]->needsProcessing = true;
    state.document.activeTexture = 0;
    // The active texture is ready but another one is queued, and the state shows Queued; a
    // processing active texture outranks that.
    EXPECT_STREQ(gather(state.document, state.exportOptions, false, 0).state, "Queued");
    state.document.textures[0]->processing = true;
    EXPECT_STREQ(gather(state.document, state.exportOptions, false, 0).state, "Processing");
    EXPECT_EQ(gather(state.document, state.exportOptions, false, 0).texts[at(Fact::Size)],
              "4 x 4");  // no cells: the full-size result

    // A model goes by its file's name, extension and all.
    state.document.modelLoaded = true;
    state.document.filePath = "/models/ship.gltf";
    state.document.name = "ship";
    EXPECT_EQ(gather(state.document, state.exportOptions, false, 0).name, "ship.gltf");

    // A texture with no valid result shows its name and nothing else.
    state.document.modelLoaded = false;
    resetSharedImage(state.document.textures[0]->processed.image);
    facts = gather(state.document, state.exportOptions, true, 1.0f);
    EXPECT_EQ(facts.name, "a");
    EXPECT_EQ(facts.texts, (std::array<std::string, factCount>{}));
    // An active index past the textures gives no name.
    state.document.activeTexture = 5;
    EXPECT_EQ(gather(state.document, state.exportOptions, true, 1.0f).name, "");
}

// Facts are 50 px, separators 10, the state 40, "Details" 40: all facts take
// 340 px, and a message needs 152 px beside them before facts give way.
Widths narrowing(float content, float message) {
    // Unit 1 makes every minimum given in units a pixel width, and name 0 leaves the name out of
    // the plan.
    Widths w;
    w.content = content;
    w.unit = 1.0f;
    w.separator = 10;
    w.state = 40;
    w.facts = {50, 50, 50, 50, 50};
    w.detailsButton = 40;
    w.message = message;
    w.name = 0;
    return w;
}

// The tooltip of a model's name: sums over the meshes in 64 bits.
TEST(StatusBarFacts, ModelStatistics) {
    AppState state;
    // A document without a loaded model has no statistics text.
    EXPECT_EQ(modelStatsText(state.document), "");
    state.document.modelLoaded = true;
    auto model = std::make_shared<Models::Model>();
    model->meshes.resize(3);
    model->meshes[0].vertexCount = 24;
    model->meshes[0].triangleCount = 12;
    // Two meshes of two billion vertices sum past 32 bits: 24 + 4000000000 = 4000000024. Triangles
    // give 12 + 2000000000 + 1 = 2000000013, and textures are counted from the document, one here.
    model->meshes[1].vertexCount = 2'000'000'000;
    model->meshes[1].triangleCount = 2'000'000'000;
    model->meshes[2].vertexCount = 2'000'000'000;
    model->meshes[2].triangleCount = 1;
    model->materials.resize(2);
    state.document.model = model;
    state.document.textures.push_back(std::make_unique<TextureEntry>());
    EXPECT_EQ(modelStatsText(state.document),
              "Meshes: 3, vertices: 4000000024, triangles: 2000000013, materials: 2, textures: 1");
    state.document.modelLoaded = false;  // an image: no statistics
    EXPECT_EQ(modelStatsText(state.document), "");
}

TEST(StatusBarFacts, FactsGiveWayInOrder) {
    using Keep = std::array<bool, factCount>;  // size, colours, bits, memory, zoom
    struct Case {
        const char* name;
        float content;
        bool message;
        Keep keep;
    };
    // Each fact with its separator frees 60 px. 492 = 340 + 152 keeps all, and each step of 60
    // below drops one more fact: memory, bits, zoom, then colours. The size stays at any width,
    // and without a message nothing has to give way.
    const std::vector<Case> cases = {
        {"room for everything", 492, true, {true, true, true, true, true}},
        {"memory first", 491, true, {true, true, true, false, true}},
        {"then bits", 431, true, {true, true, false, false, true}},
        {"then zoom", 371, true, {true, true, false, false, false}},
        {"then colours", 311, true, {true, false, false, false, false}},
        {"the size stays", 120, true, {true, false, false, false, false}},
        {"without a message nothing goes", 120, false, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plan(narrowing(c.content, 60), c.message).keep, c.keep);
    }
}

TEST(StatusBarFacts, LongMessageIsCutBeforeDetails) {
    // Room enough to keep the facts: 600 - 340 - 16, less "Details".
    Plan p = plan(narrowing(600, 1000), true);
    EXPECT_TRUE(p.cut);
    EXPECT_FLOAT_EQ(p.room, 244);
    EXPECT_FLOAT_EQ(p.messageWidth, 204);
    EXPECT_FLOAT_EQ(p.messageStart, 600 - 204 - 40);
    // A message that fits is whole, right-aligned, with no "Details".
    p = plan(narrowing(1000, 200), true);
    EXPECT_FALSE(p.cut);
    EXPECT_FLOAT_EQ(p.messageWidth, 200);
    EXPECT_FLOAT_EQ(p.messageStart, 800);
    // No room at all: nothing of the message, "Details" only.
    p = plan(narrowing(100, 500), true);
    EXPECT_TRUE(p.cut);
    EXPECT_FLOAT_EQ(p.messageWidth, 0);
}

TEST(StatusBarFacts, NameNeedsFortyEightUnits) {
    struct Case {
        float content, message, name;
        bool shown;
        float width;
    };
    // Room beside a 200 px message with every fact: content - 356 - 200 - 10.
    const std::vector<Case> cases = {
        {1000, 200, 500, true, 434},
        {614, 200, 500, true, 48},
        {613, 200, 500, false, 0},
        {1000, 200, 30, true, 30},
    };
    // The name shows at the smaller of its width and the room. 1000 gives 434, 614 leaves exactly
    // 48 and still shows, 613 leaves 47 and hides it with width 0, and a 30 px name takes just its
    // 30.
    for (const Case& c : cases) {
        Widths w = narrowing(c.content, c.message);
        w.name = c.name;
        const Plan p = plan(w, true);
        EXPECT_EQ(p.showName, c.shown) << c.content;
        EXPECT_FLOAT_EQ(p.nameWidth, c.width) << c.content;
    }
}

}  // namespace
