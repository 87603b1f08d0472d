/*
 * Tests for putting a chosen image onto a model material's map slot, either at once through
 * replaceMaterialImage or through a background read that startRead begins and pollReplacementImage
 * finishes. ModelFixture builds a model with one used "Body" material and one texture per listed
 * slot, each with an 8-pixel-wide source and pixel size 7, so a test can tell whether the source
 * or the settings changed. pending() takes no document, so the read in flight is held outside the
 * fixture. menuItemEnabled reads that same state, and a read whose document generation has moved
 * on by the time it is polled is dropped.
 */
#include "app/state/app_state.h"
#include "app/document/replace_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/document/model_document.h"
#include "fake_texture_gpu.h"
#include "io/png_encoder.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/texture_layouts.h"
#include "app/document/material_rows.h"

namespace {

namespace fs = std::filesystem;
using namespace ReplaceImage;

// A one-material model with a used "Body" material and the given textures.
struct ModelFixture {
    // Declared before state, so the fake GPU is built before the constructor hands it to
    // state.services and is destroyed only after state and its textures.
    FakeTextureGpu fakeGpu;
    AppState state;
    UndoHistory history;

    // Each int is cast to a MapSlot, so {0, 2} yields two textures on the one material and {}
    // leaves every slot empty.
    explicit ModelFixture(std::initializer_list<int> mapTypes) {
        state.services.gpu = fakeGpu.gpu();
        auto model = std::make_shared<Models::Model>();
        model->materials.resize(1);
        model->meshes.resize(1);
        model->meshMaterial = {0};
        state.document.model = model;
        state.document.modelInfo.materialNames = {"Body"};
        state.document.modelLoaded = true;
        for (const int mapType : mapTypes) {
            auto entry = std::make_unique<TextureEntry>();
            entry->name = ModelDocument::textureName("Body", MapSlot(mapType), false);
            entry->materialIndex = 0;
            entry->mapType = MapSlot(mapType);
            // A value other than the default, so a replace that keeps the settings shows 7
            // afterwards.
            entry->edit.settings.pixelSize = 7;
            SharedImage image;
            // The 8x8 source is what the tests compare against: a width still 8 means the
            // replacement did not land.
            auto owner = std::make_shared<OwnedImage>(copyAsRgba8(TestImages::solid(8, 8, Color{1, 2, 3, 255}).image));
            image.image = owner->image;
            image.owner = owner;
            TextureRecords::replaceSource(*entry, image, nullptr);
            state.document.textures.push_back(std::move(entry));
        }
        // Rows are built after the textures are pushed, so each row's textureIndices lists them;
        // with {} the row has none and still needs a base color.
        state.document.materialRows = ModelDocument::buildMaterialRows(*model, state.document.modelInfo, state.document.textures);
    }
};

// The OwnedImage is held through image.owner, so the pixels that image.image views stay alive
// wherever the SharedImage is copied.
SharedImage sharedSolid(int width, int height) {
    auto owner = std::make_shared<OwnedImage>(copyAsRgba8(TestImages::solid(width, height, Color{9, 9, 9, 255}).image));
    SharedImage image;
    image.image = owner->image;
    image.owner = owner;
    return image;
}

// A slot that already has a texture swaps only its source: the width becomes 16, pixel size stays
// 7, the path is recorded and one "Replace Image" step goes on the undo stack.
TEST(ReplaceImage, ReplacingTheDiffuseKeepsSettingsAsOneUndoStep) {
    ModelFixture fixture({0, 2});
    replaceMaterialImage(textureEditRefs(fixture.state, fixture.history), fixture.state.services, 0, MapSlot::Albedo,
                         sharedSolid(16, 4), "/somewhere/new.png");
    const TextureEntry& texture = *fixture.state.document.textures[0];
    EXPECT_EQ(texture.source.image.width, 16);
    EXPECT_EQ(texture.edit.settings.pixelSize, 7);
    EXPECT_EQ(texture.assignedPath, "/somewhere/new.png");
    ASSERT_EQ(fixture.history.undo.size(), 1u);
    EXPECT_EQ(fixture.history.undo.back().label, "Replace Image");
    EXPECT_EQ(fixture.state.document.activeTexture, 0);
    EXPECT_EQ(fixture.state.status.text, "Assigned new.png. Save the project to keep it.");
}

// An empty slot gets a new texture named after the material and slot, sized by its autoPixelSize,
// and the material row is rebuilt to point at index 0. No undo step is recorded.
TEST(ReplaceImage, AnEmptySlotGetsANewTextureWithoutUndo) {
    ModelFixture fixture({});
    ASSERT_EQ(fixture.state.document.materialRows.size(), 1u);
    EXPECT_TRUE(MaterialRows::needsBaseColor(fixture.state.document, fixture.state.document.materialRows[0]));
    replaceMaterialImage(textureEditRefs(fixture.state, fixture.history), fixture.state.services, 0, MapSlot::Albedo,
                         sharedSolid(64, 64), "/x/wood.png");
    ASSERT_EQ(fixture.state.document.textures.size(), 1u);
    EXPECT_EQ(fixture.state.document.textures[0]->name, "Body - Diffuse");
    EXPECT_EQ(fixture.state.document.textures[0]->edit.settings.pixelSize,
              fixture.state.document.textures[0]->autoPixelSize);
    EXPECT_TRUE(fixture.history.undo.empty());
    EXPECT_EQ(fixture.state.document.materialRows[0].textureIndices, std::vector<int32_t>{0});
    EXPECT_FALSE(MaterialRows::needsBaseColor(fixture.state.document, fixture.state.document.materialRows[0]));
}

TEST(ReplaceImage, RefusedTargetsChangeNothing) {
    struct Case {
        const char* what;
        int material;
        MapSlot slot;
        bool model;
    };
    // An out-of-range slot, a material index past the one material, and a missing model are each
    // refused with the same status line, leaving the 8-wide texture and the undo stack untouched.
    const Case cases[] = {{"slot past 10", 0, MapSlot::Unnamed, true},
                          {"no such material", 3, MapSlot::Albedo, true},
                          {"no model", 0, MapSlot::Albedo, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture({0});
        if (!c.model) fixture.state.document.model.reset();
        replaceMaterialImage(textureEditRefs(fixture.state, fixture.history), fixture.state.services, c.material,
                             c.slot, sharedSolid(4, 4), "/x/a.png");
        EXPECT_EQ(fixture.state.document.textures.size(), 1u);
        EXPECT_EQ(fixture.state.document.textures[0]->source.image.width, 8);
        EXPECT_TRUE(fixture.history.undo.empty());
        EXPECT_EQ(fixture.state.status.text, "Could not use a.png on this material.");
    }
}

void waitForPick(AppState& state, UndoHistory& history) {
    // Gives up after 500 polls of 10 ms, about five seconds, rather than hanging if the read never
    // ends; it sleeps only when a poll left the read still pending.
    for (int i = 0; i < 500 && pending(); ++i) {
        pollReplacementImage(textureEditRefs(state, history), state.services);
        if (pending()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(ReplaceImage, ReadsRefuseOversizeFilesAndLateResultsAreDropped) {
    TestSupport::TempFolder folder;
    const std::string wide = (folder / "wide.png").string();
    // A width of 16385 makes the loader return null, and the background read reports this as a
    // file it could not open.
    ASSERT_TRUE(savePng(TestImages::solid(16385, 1, Color{1, 1, 1, 255}).image, wide));
    EXPECT_EQ(loadReplacementImage(wide), nullptr);

    ModelFixture fixture({0});
    startRead(fixture.state.document, 0, MapSlot::Albedo, wide);
    EXPECT_TRUE(pending());
    waitForPick(fixture.state, fixture.history);
    EXPECT_EQ(fixture.state.status.text, "Could not open wide.png. Choose a PNG, JPG, BMP or TGA file.");

    const std::string good = (folder / "good.png").string();
    ASSERT_TRUE(savePng(TestImages::solid(4, 4, Color{1, 1, 1, 255}).image, good));
    fixture.state.status.text.clear();
    startRead(fixture.state.document, 0, MapSlot::Albedo, good);
    // Moving the generation on makes the read's result stale, so polling drops it: the width stays
    // 8 and no status is set.
    fixture.state.document.generation += 1;  // the document changed meanwhile
    waitForPick(fixture.state, fixture.history);
    EXPECT_EQ(fixture.state.document.textures[0]->source.image.width, 8);
    EXPECT_TRUE(fixture.state.status.text.empty());
}

// Shown and enabled differ only for a texture with materialIndex -1, which appears in the menu but
// cannot be used.
TEST(ReplaceImage, EditMenuItemShownAndEnabledTable) {
    struct Case {
        const char* what;
        std::function<void(ModelFixture&)> change;
        bool shown;
        bool enabled;
    } cases[] = {
        {"a model texture", [](ModelFixture&) {}, true, true},
        {"no active texture", [](ModelFixture& f) { f.state.document.activeTexture = -1; }, false, false},
        {"no model", [](ModelFixture& f) { f.state.document.modelLoaded = false; }, false, false},
        {"a texture of no material", [](ModelFixture& f) { f.state.document.textures[0]->materialIndex = -1; }, true, false},
    };
    for (const Case& c : cases) {
        ModelFixture fixture({0});
        fixture.state.document.activeTexture = 0;
        c.change(fixture);
        EXPECT_EQ(menuItemShown(fixture.state.document), c.shown) << c.what;
        EXPECT_EQ(menuItemEnabled(fixture.state.document), c.enabled) << c.what;
    }
    TestSupport::TempFolder folder;
    const std::string good = (folder / "good.png").string();
    ASSERT_TRUE(savePng(TestImages::solid(4, 4, Color{1, 1, 1, 255}).image, good));
    ModelFixture fixture({0});
    fixture.state.document.activeTexture = 0;
    startRead(fixture.state.document, 0, MapSlot::Albedo, good);
    // While a read is in flight the item is disabled, so a second pick cannot start; it comes back
    // once the poll loop finishes the read.
    EXPECT_FALSE(menuItemEnabled(fixture.state.document)) << "a pick is pending";
    waitForPick(fixture.state, fixture.history);
    EXPECT_TRUE(menuItemEnabled(fixture.state.document));
}

// A chosen image in any layout a file holds becomes the RGBA8 image the
// material map takes (projects restore theirs through the same reader).
TEST(ReplaceImage, ChosenImagesOfEveryLayoutAreReadAsRgba8) {
    // Each layout is encoded to a file, read back within that layout's tolerance, and then added
    // to an empty material. The expected index is 0 because the fixture starts with no textures.
    for (const TextureLayouts::Case& format : TextureLayouts::all()) {
        SCOPED_TRACE(format.name);
        TestSupport::TempFolder folder;
        const TestImage picture = TextureLayouts::picture(format.layout, 8, 8);
        const fs::path file = folder / (std::string(format.name) + format.extension);
        const std::vector<uint8_t> bytes = TextureLayouts::encode(format.layout, picture);
        TestSupport::writeBytes(file, std::string(bytes.begin(), bytes.end()));
        const std::shared_ptr<TextureData> data = loadReplacementImage(file.string());
        ASSERT_NE(data, nullptr);
        EXPECT_LE(TextureLayouts::largestDifference(data->image.image, picture.image), format.tolerance);
        ModelFixture fixture(std::initializer_list<int>{});
        EXPECT_EQ(addMaterialMapTexture(fixture.state.document, fixture.state.services, 0, MapSlot::Albedo,
                                        data->image, file.string()), 0);
    }
}

}  // namespace
