// Reimporting the open file after it changed on disk: what each texture
// keeps (settings, mask, image edits, counters the views key on), what the
// undo history keeps, the colour bake made again, and the status each case
// ends with.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/application.h"
#include "app/document/document_commit.h"
#include "app/file_reload.h"
#include "app/document/image_edits.h"
#include "app/project/project_capture.h"
#include "app/project/project_flows.h"
#include "app/document/settings_operations.h"
#include "core/source_transforms.h"
#include "fake_texture_gpu.h"
#include "io/png_encoder.h"
#include "models/model_fixtures.h"
#include "platform/text.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

using TestSupport::TempFolder;

namespace {

constexpr Color red{220, 30, 30, 255}, blue{30, 40, 220, 255}, green{20, 200, 40, 255}, yellow{230, 220, 10, 255};

// An application without a window: loads run at once, the GPU is a fake.
struct ReloadRoad {
    // The members are initialised in declaration order, so `temp` exists before `path` is built
    // from it, and `state` refers to the application's own state.
    Application app;
    FakeTextureGpu gpu;
    TempFolder temp;
    std::string path = (temp / "art.png").string();
    AppState& state = app.state;
    // Cases write here before the reload and read it back in their check, so the value from before
    // can be compared with the one after.
    int noted = 0;  // a value a case keeps from before the reload

    // Installs the fake GPU and a signature hook that hashes the current document and settings,
    // which is what dirty and clean checks compare against.
    ReloadRoad() {
        state.services.gpu = gpu.gpu();
        state.services.projectSignature = [this] {
            return ProjectSerializer::changeSignature(state.document, documentSettingsRefs(state));
        };
    }
    // Runs before the members are destroyed, so the asset is unloaded while the application and
    // the fake GPU still exist.
    ~ReloadRoad() { unloadCurrentAsset(state); }

    // Left half one colour, right half the other.
    void write(int width, int height, Color left, Color right) {
        // With `x < width / 2`, an 8-wide image has columns 0 to 3 in `left` and 4 to 7 in
        // `right`; at 16 wide the split falls between columns 7 and 8.
        const TestImage image = TestImages::fromFunction(width, height, [&](int x, int) { return x < width / 2 ? left : right; });
        ASSERT_TRUE(savePng(image.image, path));
    }
    void open() {
        OpenContext context = app.openContext();
        ASSERT_TRUE(openAssetFile(context, path, nullptr));
    }
    void reimport() {
        // Loads the rewritten file with whatever frame recipe the document would pass on, hands it
        // to the reimport, and then frees what the prepared asset still holds.
        std::unique_ptr<PreparedAsset> asset =
            loadImageAsset(path, nullptr, nullptr, FileReload::reloadRecipe(state.document).get());
        ASSERT_TRUE(asset && asset->error.empty());
        FileReload::reimport(app, *asset, 1);
        releasePreparedAsset(*asset, state.services.gpu, state.services.gpuTextures);
    }
    TextureEntry& texture() { return *state.document.textures.at(0); }
    Color pixel(int x, int y) {
        const Image& image = texture().source.image;
        // Reads the source as row-major 4-byte `Color` values with no bounds check, so callers
        // keep x and y inside the current size.
        return static_cast<const Color*>(image.data)[y * image.width + x];
    }
    void flip() {
        // Flips through the image edit path, so the texture records a SourceEdit that a reimport
        // can replay.
        OwnedImage flipped(flipImage(texture().source.image, true));
        SourceEdit edit;
        edit.op = SourceEditOp::FlipHorizontal;
        ASSERT_TRUE(applyImageEdit(state.document, state.services, state.status, app.undoHistory,
                                   {0, edit, std::move(flipped), OwnedImage(), "Flip"}));
    }
};

bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

struct ReimportCase {
    const char* what;
    std::function<void(ReloadRoad&)> before;
    // The expected text is this format filled with "art.png" through formatText.
    const char* status;  // format the last status was filled from
    StatusKind kind;
    size_t undoSteps;
    std::function<void(ReloadRoad&)> check;
};

TEST(FileReload, ReimportKeepsWhatTheDocumentHad) {
    const std::vector<ReimportCase> cases = {
        {"a settings edit: undo kept, settings kept, new pixels",
         [](ReloadRoad& r) {
             // A pixel size step is one undo entry; the case expects that entry to survive the
             // reimport.
             stepActivePixelSize(textureEditRefs(r.state, r.app.undoHistory), 1);
             r.noted = r.texture().edit.settings.pixelSize;
         },
         "Reimported %s.", StatusKind::Success, 1,
         [](ReloadRoad& r) {
             EXPECT_EQ(r.texture().edit.settings.pixelSize, r.noted);
             // The new file's left half is green and nothing flips it, so pixel (0,0) shows the
             // new pixels.
             EXPECT_TRUE(same(r.pixel(0, 0), green));
         }},
        {"an image edit is made again on the new pixels and clears undo", [](ReloadRoad& r) { r.flip(); },
         "Reimported %s. Image edits were made again from the new file, so undo history was cleared.",
         StatusKind::Success, 0,
         [](ReloadRoad& r) {
             ASSERT_EQ(r.texture().sourceEdits.size(), 1u);
             // The recorded flip is replayed on the 16 x 8 file: green columns 0 to 7 and yellow
             // columns 8 to 15 swap, so column 0 is yellow and column 15 green.
             EXPECT_TRUE(same(r.pixel(0, 0), yellow));
             EXPECT_TRUE(same(r.pixel(15, 0), green));
         }},
        {"a mask file is read again at the new size",
         [](ReloadRoad& r) {
             const std::string mask = (r.temp / "mask.png").string();
             // The mask is saved at the old 8 x 4 size; the check expects it read again from
             // `maskPath` at the new 16 x 8.
             ASSERT_TRUE(savePng(TestImages::solid(8, 4, Color{255, 255, 255, 255}).image, mask));
             ASSERT_TRUE(
                 setMaskFromFile(textureEditRefs(r.state, r.app.undoHistory), 0, r.state.document.generation, mask));
         },
         "Reimported %s.", StatusKind::Success, 1,
         [](ReloadRoad& r) {
             EXPECT_EQ(r.texture().maskPath, (r.temp / "mask.png").string());
             EXPECT_EQ(r.texture().mask.image.width, 16);
             EXPECT_EQ(r.texture().mask.image.height, 8);
         }},
        {"views see new upload and mask counts",
         [](ReloadRoad& r) {
             // Raising the counters first means the check only passes if the reimport moves them
             // beyond these values.
             r.texture().textureGeneration = 5;
             r.texture().maskGeneration = 3;
         },
         "Reimported %s.", StatusKind::Success, 0,
         [](ReloadRoad& r) {
             EXPECT_GT(r.texture().textureGeneration, 5);
             EXPECT_GT(r.texture().maskGeneration, 3);
         }},
        {"a waiting export is dropped", [](ReloadRoad& r) { r.state.afterProcessingActions.push_back([] {}); },
         "Reimported %s. The waiting export was canceled, so export again.", StatusKind::Warning, 0,
         [](ReloadRoad& r) { EXPECT_TRUE(r.state.afterProcessingActions.empty()); }},
        {"an unsaved document stays unsaved", [](ReloadRoad& r) { r.state.document.dirty = true; }, "Reimported %s.",
         StatusKind::Success, 0, [](ReloadRoad& r) { EXPECT_TRUE(r.state.document.dirty); }},
        {"a saved document is clean on the new file", [](ReloadRoad&) {}, "Reimported %s.", StatusKind::Success, 0,
         [](ReloadRoad& r) {
             EXPECT_FALSE(r.state.document.dirty);
             EXPECT_EQ(r.state.document.cleanSignature,
                       ProjectSerializer::changeSignature(r.state.document, documentSettingsRefs(r.state)));
         }},
    };
    // Each case gets a fresh ReloadRoad. The file starts as an 8 x 4 red and blue image and is
    // rewritten as 16 x 8 green and yellow between `before` and the reimport.
    for (const ReimportCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReloadRoad r;
        r.write(8, 4, red, blue);
        r.open();
        c.before(r);
        r.write(16, 8, green, yellow);
        r.reimport();
        EXPECT_EQ(r.state.status.text, formatText(c.status, "art.png"));
        EXPECT_EQ(r.state.status.kind, c.kind);
        EXPECT_EQ(r.app.undoHistory.undo.size(), c.undoSteps);
        // Every case expects the reloaded texture to be marked for processing again.
        EXPECT_TRUE(r.texture().needsProcessing);
        EXPECT_EQ(r.state.document.filePath, r.path);
        c.check(r);
    }
}

TEST(FileReload, BakedColoursAreBakedAgainOnce) {
    struct Case {
        const char* what;
        bool bakeWorks;
        bool bakedAfter;
    } cases[] = {{"bake works", true, true}, {"bake fails: flag cleared, tried once", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReloadRoad r;
        r.write(8, 4, red, blue);
        r.open();
        int bakes = 0;
        bool held = false;
        // `bakeHeld` reports what the last `bake` call left in `held`, so a failed bake reads as
        // not held.
        r.state.services.modelHooks.bakeHeld = [&] { return held; };
        r.state.services.modelHooks.bake = [&, works = c.bakeWorks] {
            ++bakes;
            held = works;
            return works;
        };
        // Marks the colours as baked so the reimport has a bake to make again; the test expects
        // exactly one bake attempt, whether it works or fails.
        r.state.document.colorsBaked = true;
        r.reimport();
        EXPECT_EQ(bakes, 1);
        EXPECT_EQ(r.state.document.colorsBaked, c.bakedAfter);
        // `held` and `bakes` are destroyed before `r`, and the hooks capture them by reference, so
        // the hooks are cleared before ReloadRoad's destructor runs.
        r.state.services.modelHooks = ModelHooks{};
    }
}

TEST(FileReload, OnlySheetsAndNumberedFilesPassTheirRecipe) {
    struct Case {
        const char* what;
        FrameRecipeKind kind;
        bool frames;
        bool passed;
    } cases[] = {
        {"sprite sheet", FrameRecipeKind::SpriteSheet, true, true},
        {"numbered files", FrameRecipeKind::FileSequence, true, true},
        {"decoded GIF", FrameRecipeKind::None, true, false},
        {"sheet recipe, still texture", FrameRecipeKind::SpriteSheet, false, false},
    };
    for (const Case& c : cases) {
        AppState state;
        auto texture = std::make_unique<TextureEntry>();
        // Two empty frame slots are enough to make the texture count as having frames.
        if (c.frames) texture->frames = std::make_shared<std::vector<SharedImage>>(2);
        state.document.textures.push_back(std::move(texture));
        state.document.activeTexture = 0;
        auto recipe = std::make_shared<FrameRecipe>();
        recipe->kind = c.kind;
        recipe->columns = 3;
        state.document.frameRecipe = recipe;
        // Per the cases, a recipe comes back only for SpriteSheet or FileSequence kinds on a
        // texture with frames; a returned recipe keeps the same column count.
        const auto passed = FileReload::reloadRecipe(state.document);
        EXPECT_EQ(passed != nullptr, c.passed) << c.what;
        if (passed) EXPECT_EQ(passed->columns, 3) << c.what;
    }
}

// A .glb of one quad per material, each material with its own base colour.
void writeModel(const std::string& path, const std::vector<std::string>& materials) {
    using nlohmann::json;
    // Each material gets its own 4 x 4 red PNG and one quad primitive; all primitives share one
    // mesh on one node.
    ModelFixtures::GltfBuilder b;
    json primitives = json::array();
    for (const std::string& name : materials) {
        const int texture = b.addPngTexture(ModelFixtures::solidPng(4, 4, red));
        const int material =
            b.addMaterial({{"name", name}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
        primitives.push_back(ModelFixtures::quadPrimitive(b, 1, material));
    }
    b.addNode({{"mesh", b.addMesh(primitives)}});
    ModelFixtures::writeFile(path, b.glb());
}

TEST(FileReload, AModelWithOtherMaterialsClearsUndoAndKeepsTheMatchingTextures) {
    ReloadRoad r;
    // The path is moved to a .glb before opening, and the file is written by writeModel, not by
    // `write`.
    r.path = (r.temp / "ship.glb").string();
    writeModel(r.path, {"Hull"});
    r.open();
    ASSERT_EQ(r.state.document.textures.size(), 1u);
    stepActivePixelSize(textureEditRefs(r.state, r.app.undoHistory), 1);
    const int pixelSize = r.texture().edit.settings.pixelSize;
    const std::string hull = r.texture().name;
    // Adding "Sail" changes the texture list, which is the case that clears undo.
    writeModel(r.path, {"Hull", "Sail"});
    std::unique_ptr<PreparedAsset> asset = loadModelAsset(r.path, nullptr, nullptr);
    ASSERT_TRUE(asset && asset->error.empty());
    FileReload::reimport(r.app, *asset, 1);
    releasePreparedAsset(*asset, r.state.services.gpu, r.state.services.gpuTextures);
    EXPECT_EQ(r.state.status.text,
              formatText("Reimported %s. The texture list changed, so undo history was cleared.", "ship.glb"));
    EXPECT_TRUE(r.app.undoHistory.undo.empty());
    ASSERT_EQ(r.state.document.textures.size(), 2u);
    // The textures are looked up by name, since their order after the reimport is not assumed.
    const auto kept = std::find_if(r.state.document.textures.begin(), r.state.document.textures.end(),
                                   [&](const auto& texture) { return texture->name == hull; });
    ASSERT_NE(kept, r.state.document.textures.end());
    EXPECT_EQ((*kept)->edit.settings.pixelSize, pixelSize);
}

TEST(FileReload, ProjectRecordsThatMatchedNothingStayForTheNextSave) {
    ReloadRoad r;
    r.write(8, 4, red, blue);
    r.open();
    // Three records: a material key that matches nothing, a key that matches the open art.png, and
    // a bare number. Only the matched record is consumed, leaving two in their original order.
    r.state.projectFile.keptTextureRecords = nlohmann::json::array(
        {{{"key", "material:3:map:0:name:Gone"}, {"name", "Gone"}}, {{"key", "standalone:art.png"}}, 7});
    r.reimport();
    ASSERT_TRUE(r.state.projectFile.keptTextureRecords.is_array());
    ASSERT_EQ(r.state.projectFile.keptTextureRecords.size(), 2u) << r.state.projectFile.keptTextureRecords.dump();
    EXPECT_EQ(r.state.projectFile.keptTextureRecords[0]["key"], "material:3:map:0:name:Gone");
    EXPECT_EQ(r.state.projectFile.keptTextureRecords[1], 7) << "kept as it was, however odd";
}

}  // namespace
