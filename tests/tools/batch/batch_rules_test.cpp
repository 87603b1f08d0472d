// Batch rules on a document of generated textures: what a rule picks, its
// status, and applying it as one undo step.
#include "tools/batch/batch_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "core/image_records.h"
#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "support/test_images.h"

using namespace BatchRules;

namespace {

// Builds a solid width x height image of one colour and copies it into a SharedImage. The default
// alpha of 255 makes it opaque; passing a lower alpha, as the transparency test does with 100,
// gives every pixel partial transparency. A failed copy is flagged by EXPECT_TRUE but does not
// stop the test.
SharedImage batchRuleImage(int width, int height, uint8_t alpha = 255) {
    SharedImage shared;
    EXPECT_TRUE(copyToSharedImage(shared, TestImages::solid(width, height, Color{90, 40, 20, alpha}).image));
    return shared;
}

// A model of three textures: "Hull_Diffuse" (material "Ship", 64 x 512),
// "Hull_Normal" (material "Ship", 256 x 256) and "Sail" (no material,
// 128 x 128 with a transparent pixel).
struct BatchRuleDocument {
    AppState state;
    PaletteLibrary library;
    PresetStore presets;
    UndoHistory history;

    BatchRuleDocument() {
        // The two hull textures below take materialIndex 0, which points at this "Ship" row; Sail
        // takes -1, so a material filter can never pick it.
        state.document.materialRows = {{"Ship", 0, {0, 1}, true}};
        add("Hull_Diffuse", 0, MapSlot::Albedo, batchRuleImage(64, 512));
        add("Hull_Normal", 0, MapSlot::Normal, batchRuleImage(256, 256));
        // Sail starts as an opaque image, then the copy below overwrites it with a grey 128 x 128
        // image whose corner pixel (127, 127) is fully transparent. This makes Sail the only
        // texture a requireAlpha rule picks.
        SharedImage sail = batchRuleImage(128, 128);
        TestImage withHole = TestImages::solid(128, 128, Color{200, 200, 200, 255});
        withHole.set(127, 127, Color{0, 0, 0, 0});
        EXPECT_TRUE(copyToSharedImage(sail, withHole.image));
        add("Sail", -1, MapSlot::Albedo, sail);
        state.document.activeTexture = 0;
        // Cleared so each test sees only the processing flags that an apply sets; the apply test
        // expects the hull at index 0 flagged and Sail at index 2 not.
        for (auto& texture : state.document.textures) texture->needsProcessing = false;
    }
    void add(const char* name, int material, MapSlot map, SharedImage source) {
        auto texture = std::make_unique<TextureEntry>();
        texture->name = name;
        texture->materialIndex = material;
        texture->mapType = map;
        texture->source = std::move(source);
        state.document.textures.push_back(std::move(texture));
    }
    // The names of the textures the rule picks.
    std::vector<std::string> picked(const BatchRule& rule) {
        // Names are collected in document order, so each expected list gives the textures in the
        // order they were added.
        std::vector<std::string> names;
        for (auto& texture : state.document.textures)
            if (matches(rule, state.document, *texture)) names.push_back(texture->name);
        return names;
    }
};

}  // namespace

// An empty needle is found in any text, even an empty one. Only ASCII letters fold: "ÄPFEL" does
// not contain "äpfel", while the same bytes do match.
TEST(BatchRulesTest, TextTestIgnoresTheCaseOfAsciiLettersOnly) {
    const struct {
        const char* text;
        const char* needle;
        bool found;
    } cases[] = {
        {"anything", "", true},     {"", "", true},           {"diffuse", "DIFF", true}, {"Hull_Diffuse", "use", true},
        {"Hull", "hulls", false},   {"ÄPFEL", "äpfel", false}, {"äpfel", "äpfel", true}, {"", "a", false},
    };
    // The text and needle are streamed so a failure names the case.
    for (const auto& c : cases) EXPECT_EQ(ruleTextContains(c.text, c.needle), c.found) << c.text << " / " << c.needle;
}

TEST(BatchRulesTest, RulesPickTexturesByTheirFilters) {
    const struct {
        const char* what;
        std::function<void(BatchRule&)> setUp;
        std::vector<std::string> picked;
    } cases[] = {
        {"every filter empty", [](BatchRule&) {}, {"Hull_Diffuse", "Hull_Normal", "Sail"}},
        {"disabled", [](BatchRule& r) { r.enabled = false; }, {}},
        {"disabled with filters that match", [](BatchRule& r) {
             r.enabled = false;
             r.textureNameContains = "hull";
         }, {}},
        {"name in other case", [](BatchRule& r) { r.textureNameContains = "DIFF"; }, {"Hull_Diffuse"}},
        {"material", [](BatchRule& r) { r.materialNameContains = "ship"; }, {"Hull_Diffuse", "Hull_Normal"}},
        {"map role", [](BatchRule& r) { r.mapType = MapSlot::Normal; }, {"Hull_Normal"}},
        {"min 256 tests the longer side", [](BatchRule& r) { r.minDimension = 256; }, {"Hull_Diffuse", "Hull_Normal"}},
        {"max 256 refuses 64 x 512", [](BatchRule& r) { r.maxDimension = 256; }, {"Hull_Normal", "Sail"}},
        {"transparency", [](BatchRule& r) { r.requireAlpha = true; }, {"Sail"}},
    };
    // Each case builds a fresh document and a default rule before its one filter is set. For
    // example, min 256 keeps Hull_Diffuse because its longer side is 512, and drops Sail at 128;
    // max 256 drops Hull_Diffuse for the same 512.
    for (const auto& c : cases) {
        BatchRuleDocument doc;
        BatchRule rule;
        c.setUp(rule);
        EXPECT_EQ(doc.picked(rule), c.picked) << c.what;
    }
}

TEST(BatchRulesTest, TheTransparencyAnswerIsForgottenWhenTheSourceIsReplaced) {
    BatchRuleDocument doc;
    BatchRule rule;
    rule.requireAlpha = true;
    TextureEntry& hull = *doc.state.document.textures[0];
    // The first match on the opaque hull records Opaque in sourceTransparency.
    EXPECT_FALSE(matches(rule, doc.state.document, hull));
    EXPECT_EQ(hull.sourceTransparency, SourceTransparency::Opaque);
    // Replacing the source with an 8 x 8 image of alpha 100 must clear the recorded answer;
    // otherwise the cached Opaque would still refuse the rule.
    TextureRecords::replaceSource(hull, batchRuleImage(8, 8, 100), nullptr);
    EXPECT_TRUE(matches(rule, doc.state.document, hull));
}

// An empty rule, or one with a preset that exists, has an empty status. A missing palette reads
// "Palette missing". When the preset and the palette are both missing, the recipe is the one
// named.
TEST(BatchRulesTest, StatusNamesTheRecipeBeforeThePalette) {
    BatchRuleDocument doc;
    doc.presets.addPreset("Crisp", ProcessingSettings{}, nullptr, -1);
    const std::string presetId = doc.presets.presets.front().id;
    BatchRule rule;
    EXPECT_EQ(ruleStatus(rule, doc.library, doc.presets), "");
    rule.recipeId = presetId;
    EXPECT_EQ(ruleStatus(rule, doc.library, doc.presets), "");
    rule.paletteId = "user:gone";
    EXPECT_EQ(ruleStatus(rule, doc.library, doc.presets), "Palette missing");
    rule.recipeId = "deleted";
    EXPECT_EQ(ruleStatus(rule, doc.library, doc.presets), "Recipe missing");
    // A rule that cannot be applied changes nothing.
    EXPECT_FALSE(applyBatchRule(rule, doc.state.document, doc.state.activePaletteIndex, doc.library, doc.presets,
                                &doc.history));
    // The refused apply adds no undo step and leaves the document clean.
    EXPECT_TRUE(doc.history.undo.empty());
    EXPECT_FALSE(doc.state.document.dirty);
}

// The "hull" filter picks both hull textures, so the single step holds two records. Each picked
// texture takes the preset's pixelSize of 7 and is flagged for processing, while Sail stays
// untouched.
TEST(BatchRulesTest, ApplyingIsOneStepAndASecondApplyChangesNothing) {
    BatchRuleDocument doc;
    ProcessingSettings crisp;
    crisp.pixelSize = 7;
    doc.presets.addPreset("Crisp", crisp, nullptr, -1);
    BatchRule rule;
    rule.textureNameContains = "hull";
    rule.recipeId = doc.presets.presets.front().id;
    ASSERT_TRUE(applyBatchRule(rule, doc.state.document, doc.state.activePaletteIndex, doc.library, doc.presets,
                               &doc.history));
    ASSERT_EQ(doc.history.undo.size(), 1u);
    EXPECT_EQ(doc.history.undo.back().records.size(), 2u);
    EXPECT_EQ(doc.state.document.textures[0]->edit.settings.pixelSize, 7);
    EXPECT_TRUE(doc.state.document.textures[0]->needsProcessing);
    EXPECT_FALSE(doc.state.document.textures[2]->needsProcessing);
    EXPECT_TRUE(doc.state.document.dirty);

    // With the settings already in place, the second apply returns false and adds no step.
    EXPECT_FALSE(applyBatchRule(rule, doc.state.document, doc.state.activePaletteIndex, doc.library, doc.presets,
                                &doc.history));
    EXPECT_EQ(doc.history.undo.size(), 1u);
}

// With no preset and no palette, "Skip" only turns export off for the two Ship textures, in a step
// labelled "Export Toggle". Neither texture is flagged for processing, and Sail keeps export on.
TEST(BatchRulesTest, SkipAloneTogglesExportWithoutProcessing) {
    BatchRuleDocument doc;
    BatchRule rule;
    rule.materialNameContains = "ship";
    rule.exportMode = BatchRuleExport::Skip;
    ASSERT_TRUE(applyBatchRule(rule, doc.state.document, doc.state.activePaletteIndex, doc.library, doc.presets,
                               &doc.history));
    ASSERT_EQ(doc.history.undo.size(), 1u);
    EXPECT_EQ(doc.history.undo.back().label, "Export Toggle");
    for (int i : {0, 1}) {
        EXPECT_FALSE(doc.state.document.textures[size_t(i)]->exportEnabled);
        EXPECT_FALSE(doc.state.document.textures[size_t(i)]->needsProcessing);
    }
    EXPECT_TRUE(doc.state.document.textures[2]->exportEnabled);
}

TEST(BatchRulesTest, APaletteAlreadyInUseKeepsItsSwitch) {
    BatchRuleDocument doc;
    Palette palette;
    palette.name = "Moss";
    palette.colors = {Color{10, 60, 10, 255}, Color{200, 220, 180, 255}};
    const int index = doc.library.addPalette(std::move(palette));
    ASSERT_GE(index, 0);
    const std::string id = doc.library.palettes[size_t(index)].id;
    TextureEntry& sail = *doc.state.document.textures[2];
    // Sail already holds the palette by both index and id, but with the palette switched off.
    sail.edit.paletteIndex = index;
    sail.edit.paletteId = id;
    sail.edit.settings.paletteEnabled = false;  // the user switched it off
    BatchRule rule;
    rule.paletteId = id;
    ASSERT_TRUE(applyBatchRule(rule, doc.state.document, doc.state.activePaletteIndex, doc.library, doc.presets,
                               &doc.history));
    // Applying the same palette leaves Sail's switch off. The hull, which lacked the palette, gets
    // its index with the switch on, and the document's active palette follows it.
    EXPECT_FALSE(sail.edit.settings.paletteEnabled);
    TextureEntry& hull = *doc.state.document.textures[0];
    EXPECT_EQ(hull.edit.paletteIndex, index);
    EXPECT_TRUE(hull.edit.settings.paletteEnabled);
    EXPECT_EQ(doc.state.activePaletteIndex, index);
    EXPECT_EQ(doc.history.undo.back().label, "Palette");
}

// The map role for "no role" reads "Any", Albedo reads "Diffuse" and Metalness reads "Specular".
// The casts MapSlot(7) and MapSlot(-2) both fall back to "Map".
TEST(BatchRulesTest, MapRoleNames) {
    const std::vector<std::pair<std::optional<MapSlot>, std::string>> cases = {
        {std::nullopt, "Any"},           {MapSlot::Albedo, "Diffuse"},     {MapSlot::Metalness, "Specular"},
        {MapSlot::Normal, "Normal"},     {MapSlot::Roughness, "Roughness"}, {MapSlot::Occlusion, "Occlusion"},
        {MapSlot::Emission, "Emission"}, {MapSlot::Height, "Height"},       {MapSlot(7), "Map"},
        {MapSlot(-2), "Map"}};
    // The expected name is streamed so a failure shows which role broke.
    for (const auto& [role, name] : cases) EXPECT_EQ(mapRoleName(role), name) << name;
}
