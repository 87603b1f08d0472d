// One document replacing another: what the new one is called wherever a
// name is proposed or asked about, what it keeps of the old one (nothing:
// not its status message, its retro preview or a pixel size it never had
// set by hand), and the missing-file notice of an OBJ written on Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "app/export/atlas_export_action.h"
#include "app/project/autosave.h"
#include "app/document/document_commit.h"
#include "app/settings/looks_section.h"
#include "app/export/model_export_actions.h"
#include "app/document/model_operations.h"
#include "app/view/model_view_rules.h"
#include "app/document/open_files.h"
#include "app/project/project_capture.h"
#include "app/project/project_flows.h"
#include "app/document/quit_confirm.h"
#include "app/document/settings_operations.h"
#include "app/export/sheet_export_actions.h"
#include "app/export/texture_naming.h"
#include "batch/model_samples.h"
#include "fake_texture_gpu.h"
#include "io/file_types.h"
#include "io/png_encoder.h"
#include "persist/project_file.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

// The application's members an open needs, with the dialogs answered by the
// test: the Save dialogs remember the names they were given and cancel.
struct Road {
    AppState state;
    std::string lastLoadError;
    UndoHistory undo;
    RecentFiles recent;
    PaletteLibrary library;
    PresetStore presets;
    FakeTextureGpu gpu;
    // Declared after the five members it binds to: members are built in declaration order, so
    // moving it above them would hand the context references to objects not yet constructed.
    OpenContext context{state, lastLoadError, undo, recent, library};
    TempFolder temp;
    std::vector<std::string> proposed;  // default names of the Save dialogs, in order

    Road() {
        // The lambdas below capture `this`, so a `Road` must stay where it was built; each test
        // keeps it as a local and never copies it.
        state.services.gpu = gpu.gpu();
        // Computes the signature from the document and its settings through the same refs the app
        // code uses.
        state.services.projectSignature = [this] {
            return ProjectSerializer::changeSignature(state.document, documentSettingsRefs(state));
        };
        // Records only the proposed file name, the second argument, and returns an empty path, so
        // each export call in the tests ends as a cancel and returns false.
        state.services.exportSaveDialog = [this](const std::string&, const std::string& name, const std::string&,
                                        const std::string&) {
            proposed.push_back(name);
            return std::string();
        };
        // Records the start path's display name, so a project Save As shows up in `proposed`
        // beside the export names, and cancels with `nullopt`.
        state.services.fileDialogs.run = [this](const FileDialogRequest& request) -> std::optional<std::string> {
            proposed.push_back(displayName(request.startPath));
            return std::nullopt;
        };
    }
    // Runs before any member is destroyed, so the asset is unloaded while the fake GPU still
    // exists.
    ~Road() {
        removeAutosave();
        unloadCurrentAsset(state);
    }
    // Uses `EXPECT` rather than `ASSERT` because a helper returning a value cannot use `ASSERT`; a
    // failed save still returns the path and the following open fails instead.
    std::string image(const std::string& name, int width, int height) {
        const std::string path = (temp / name).string();
        EXPECT_TRUE(savePng(TestImages::pattern(width, height).image, path));
        return path;
    }
    // Also requires the document to carry exactly this path, so an open that reports success but
    // keeps another document counts as a failure.
    bool open(const std::string& path) { return openAssetFile(context, path, nullptr) && state.document.filePath == path; }
    // Returns the index of the first texture with that map slot, or -1 when none has it.
    int textureOfMap(int mapType) const {
        for (size_t i = 0; i < state.document.textures.size(); ++i)
            if (state.document.textures[i]->mapType == MapSlot(mapType)) return int(i);
        return -1;
    }
};

// A GLB quad whose material has a base colour and a metallic-roughness map.
void writeMetallicGlb(const fs::path& path) {
    ModelFixtures::GltfBuilder b;
    const int base = b.addPngTexture(ModelFixtures::solidPng(8, 8, Color{200, 80, 40, 255}), "base.png");
    const int metal = b.addPngTexture(ModelFixtures::solidPng(8, 8, Color{0, 128, 255, 255}), "metal.png");
    // Two images feed one material; the template test expects three textures from it: diffuse,
    // metallic and roughness.
    const int material = b.addMaterial(
        {{"name", "Hull"},
         {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", base}}}, {"metallicRoughnessTexture", {{"index", metal}}}}}});
    b.addNode({{"mesh", b.addMesh(nlohmann::json::array({ModelFixtures::quadPrimitive(b, 1, material)}))}});
    ModelFixtures::writeFile(path, b.glb());
}

struct NameCase {
    // Label for `SCOPED_TRACE`, so a failure names its case.
    const char* what;
    std::string fileName;
    std::function<void(const fs::path&)> write;
    std::string name;         // the document's name
    std::string textureStem;  // the default export stem of the first texture
};

TEST(DocumentSwitch, ADocumentIsNamedWithoutFolderAndExtensionWhereverANameIsProposed) {
    // "my.ship.GLTF" keeps everything before the last dot and drops a capitalised extension. A
    // lone image has no material or map, so its texture stem is the bare name.
    const std::vector<NameCase> cases = {
        {"text glTF", "big.gltf", [](const fs::path& p) { ModelSamples::writeTexturedGltf(p); }, "big",
         "big_Panel_-_Diffuse"},
        {"OBJ", "robot.obj", [](const fs::path& p) { ModelSamples::writeObjWithRoughness(p); }, "robot",
         "robot_Wood_-_Diffuse"},
        {"dots in the name, extension in capitals", "my.ship.GLTF",
         [](const fs::path& p) { ModelSamples::writeTexturedGltf(p); }, "my.ship", "my.ship_Panel_-_Diffuse"},
        {"image", "rose.png",
         [](const fs::path& p) { EXPECT_TRUE(savePng(TestImages::pattern(16, 12).image, p.string())); }, "rose",
         "rose"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        Road road;
        const fs::path path = road.temp / c.fileName;
        c.write(path);
        // Prints the status line on failure, where an open reports why it did not load.
        ASSERT_TRUE(road.open(path.string())) << road.state.status.text;
        EXPECT_EQ(road.state.document.name, c.name);
        // Remembered because only models offer the atlas and glTF exports checked below.
        const bool model = road.state.document.modelLoaded;

        // Marks the document changed so the discard check must ask; it returns false and leaves
        // one prompt naming the document.
        road.state.document.dirty = true;
        EXPECT_FALSE(confirmDiscardChanges(road.state.document, road.state.prompts, road.state.requests,
                                           road.state.services, [] {}));
        ASSERT_EQ(road.state.prompts.size(), 1u);
        EXPECT_EQ(road.state.prompts.front().message, "Save changes to " + c.name + "?");
        road.state.prompts.clear();

        // Each call opens a dialog that records its name and cancels, so `proposed` grows in call
        // order and `expected` is built in that same order.
        EXPECT_FALSE(saveProjectAs(road.state));
        EXPECT_FALSE(ExportActions::exportReviewSheetAction(exportRefs(road.state), 1));
        std::vector<std::string> expected = {c.name + ".quorvel", c.name + "_review.png"};
        if (model) {
            EXPECT_FALSE(
                ExportActions::exportSpriteAtlasDialog(exportRefs(road.state), road.state.afterProcessingActions));
            expected.push_back(c.name + "_atlas.png");
            EXPECT_FALSE(ModelExportActions::exportGltfAction(road.state));
            expected.push_back(c.name + "_pixel.glb");
            // The glTF export input carries the same bare name, not the path.
            EXPECT_EQ(ModelExportActions::exportInput(road.state.document, road.state.exportOptions).documentName,
                      c.name);
        }
        EXPECT_EQ(road.proposed, expected);
        // The default stem joins the name to the texture's own label: "big" with "Panel - Diffuse"
        // gives "big_Panel_-_Diffuse".
        EXPECT_EQ(TextureNaming::makeDefaultTextureStem(road.state.document, *road.state.document.textures.at(0)), c.textureStem);
    }
}

struct TemplateCase {
    const char* what;
    std::string fileName;
    std::function<void(const fs::path&)> write;
    std::vector<std::string> stems;  // "{model}_{material}_{map}" for each texture in list order
};

TEST(DocumentSwitch, NameTemplatesFillInTheMaterialAndTheModelsMapNames) {
    const std::vector<TemplateCase> cases = {
        {"glTF: metallic workflow", "hull.glb", writeMetallicGlb, {"hull_Hull_diffuse", "hull_Hull_metallic", "hull_Hull_roughness"}},
        {"OBJ: specular workflow", "crate.obj", [](const fs::path& p) { ModelSamples::writeObjWithRoughness(p); },
         {"crate_Wood_diffuse", "crate_Wood_roughness"}},
        {"image: no material or map", "leaf.png",
         [](const fs::path& p) { EXPECT_TRUE(savePng(TestImages::pattern(16, 12).image, p.string())); }, {"leaf"}},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.what);
        Road road;
        const fs::path path = road.temp / c.fileName;
        c.write(path);
        ASSERT_TRUE(road.open(path.string())) << road.state.status.text;
        // With this template a model texture expands to model, material and map: hull.glb,
        // material "Hull", metallic map gives "hull_Hull_metallic". An image keeps only "leaf".
        road.state.exportOptions.nameTemplate = "{model}_{material}_{map}";
        std::vector<std::string> stems;
        // Expanded in texture list order, which the expected vectors follow.
        for (const auto& texture : road.state.document.textures)
            stems.push_back(
                TextureNaming::expandTextureNameTemplate(road.state.document, road.state.exportOptions, *texture));
        EXPECT_EQ(stems, c.stems);
    }
}

struct StatusCase {
    const char* what;
    std::function<void(Road&)> before;  // what happened before the image is opened
    std::string status;                 // the status line once it is open
};

TEST(DocumentSwitch, TheStatusLineDoesNotSpeakOfAnEarlierDocument) {
    const std::vector<StatusCase> cases = {
        {"a failed open while nothing was open",
         [](Road& r) { EXPECT_FALSE(r.open((r.temp / "gone.png").string())); }, ""},
        {"the old model's own message",
         [](Road& r) {
             ModelSamples::writeTexturedGltf(r.temp / "panel.gltf");
             ASSERT_TRUE(r.open((r.temp / "panel.gltf").string()));
             setStatus(r.state.status, "Textures: 2, at 8.0 to 8.0 pixels per unit.", StatusKind::Success);
         },
         ""},
        {"an error over the old image",
         [](Road& r) {
             ASSERT_TRUE(r.open(r.image("first.png", 8, 8)));
             setStatus(r.state.status, "Could not save project: first.quorvel", StatusKind::Error);
         },
         ""},
        {"start-up warnings before anything was open",
         [](Road& r) {
             setStatus(r.state.status, "Could not create the user data folder. Presets, palettes and recent files will not be kept.",
                       StatusKind::Warning);
         },
         "Could not create the user data folder. Presets, palettes and recent files will not be kept."},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        Road road;
        // An `ASSERT` inside `before` only leaves the lambda; its failure is still recorded, and
        // the open below runs anyway.
        c.before(road);
        ASSERT_TRUE(road.open(road.image("next.png", 8, 8)));
        EXPECT_EQ(road.state.status.text, c.status);
    }
}

TEST(DocumentSwitch, TheNewDocumentsOwnNoticeStays) {
    Road road;
    ASSERT_TRUE(road.open(road.image("first.png", 8, 8)));
    // A success message about the old image that the new open must not keep.
    setStatus(road.state.status, "Saved first.png", StatusKind::Success);
    ModelSamples::writeObjWithRoughness(road.temp / "crate.obj");
    // Removes the roughness image the sample writes beside the OBJ, so the open reports it as
    // missing.
    fs::remove(road.temp / "crate_rough.png");
    ASSERT_TRUE(road.open((road.temp / "crate.obj").string()));
    // The missing-texture notice written by this open replaces the old "Saved" message.
    EXPECT_EQ(road.state.status.text, "Textures that could not be loaded: crate_rough.png");
}

TEST(DocumentSwitch, ANewDocumentStartsWithTheDefaultRetroPreview) {
    Road road;
    ModelSamples::writeTexturedGltf(road.temp / "panel.gltf");
    ASSERT_TRUE(road.open((road.temp / "panel.gltf").string()));
    // Three non-default preview switches set on the first model; the second must come back equal
    // to a default-built `RetroPreviewSettings`.
    road.state.retroPreview.fog = true;
    road.state.retroPreview.lowResFramebuffer = true;
    road.state.retroPreview.affineWarp = true;
    ModelSamples::writeTexturedGltf(road.temp / "other.gltf");
    ASSERT_TRUE(road.open((road.temp / "other.gltf").string()));
    EXPECT_TRUE(ModelViewRules::renderSettingsEqual(road.state.retroPreview, RetroPreviewSettings{}));
    // Resetting the preview on open does not count as an unsaved change.
    EXPECT_FALSE(road.state.document.dirty);
}

struct PixelSizeCase {
    const char* what;
    std::function<void(Road&)> onTheFirstDocument;
    int expected;  // pixel size of the next 1000 x 1000 image, whose automatic size is 8
};

TEST(DocumentSwitch, ANewImageTakesItsAutomaticPixelSizeUnlessOneWasSetByHand) {
    // Shared by the texel-density case, which needs a model with several maps.
    const auto openModel = [](Road& r) {
        ModelSamples::writeTexturedGltf(r.temp / "panel.gltf");
        ASSERT_TRUE(r.open((r.temp / "panel.gltf").string()));
    };
    const std::vector<PixelSizeCase> cases = {
        {"nothing changed", [](Road& r) { ASSERT_TRUE(r.open(r.image("first.png", 1000, 1000))); }, 8},
        {"texel density matched",
         [&](Road& r) {
             openModel(r);
             // The 8 x 8 normal map sets the density: the 16 x 16 base colour gets pixel size 2, not its 1.
             r.state.document.activeTexture = r.textureOfMap(2);
             // Four equal densities make every material alike, so the match depends only on
             // texture sizes: 8 over 16 gives the base colour pixel size 2.
             r.state.services.modelHooks.texelDensities = [] {
                 return std::vector<MaterialTexelDensity>(4, MaterialTexelDensity{1.0, 1.0});
             };
             // Works from the active texture, set just above to the normal map.
             ASSERT_TRUE(matchTexelDensity(textureEditRefs(r.state, r.undo), r.state.services));
             ASSERT_EQ(r.state.document.textures.at(size_t(r.textureOfMap(0)))->edit.settings.pixelSize, 2);
         },
         8},
        {"an era look",
         [](Road& r) {
             ASSERT_TRUE(r.open(r.image("first.png", 1000, 1000)));
             LooksPanel looks;
             const std::vector<LookEntry> list =
                 LooksSection::buildLookList(activeTextureEntry(r.state.document), r.library, r.presets);
             LooksSection::applyLookListEntry(looks, textureEditRefs(r.state, r.undo), documentSettingsRefs(r.state),
                                              r.state.livePreviewView, r.library, list.at(5));  // the first era
             // Proves the look really changed the size, so an 8 on the next image shows it was not
             // carried over.
             ASSERT_NE(r.state.document.textures.at(0)->edit.settings.pixelSize, 8);
         },
         8},
        {"the pixel size key",
         [](Road& r) {
             ASSERT_TRUE(r.open(r.image("first.png", 1000, 1000)));
             stepActivePixelSize(textureEditRefs(r.state, r.undo), 1);
             // Stepping from the automatic 8 to 9 counts as a size set by hand; the next 1000 x
             // 1000 image then expects 4 instead of its automatic 8.
             ASSERT_EQ(r.state.document.textures.at(0)->edit.settings.pixelSize, 9);
         },
         4},
    };
    for (const PixelSizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Road road;
        c.onTheFirstDocument(road);
        road.state.document.dirty = false;  // the unsaved-changes question is not what this is about
        ASSERT_TRUE(road.open(road.image("second.png", 1000, 1000)));
        // The automatic size is the same in every case; only the applied size may differ.
        EXPECT_EQ(road.state.document.textures.at(0)->autoPixelSize, 8);
        EXPECT_EQ(road.state.document.textures.at(0)->edit.settings.pixelSize, c.expected);
    }
}

// A material library written on Windows names its texture ".\wood.png": the
// loader finds wood.png beside the model, so nothing is reported missing.
TEST(DocumentSwitch, AnObjTextureFoundThroughABackslashPathIsNotReportedMissing) {
    Road road;
    ModelFixtures::writeFile(road.temp / "wood.png", ModelFixtures::solidPng(8, 8, Color{180, 120, 60, 255}));
    // The material library names its texture with a backslash relative path, ".\wood.png".
    TestSupport::writeBytes(road.temp / "crate.mtl", "newmtl Wood\nmap_Kd .\\wood.png\n");
    // One triangle with UVs that uses material Wood, so the texture is loaded.
    TestSupport::writeBytes(road.temp / "crate.obj", "mtllib crate.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
                                                     "vt 0 0\nvt 1 0\nvt 1 1\nusemtl Wood\nf 1/1 2/2 3/3\n");
    ASSERT_TRUE(road.open((road.temp / "crate.obj").string()));
    // The texture was found and loaded once.
    ASSERT_EQ(road.state.document.textures.size(), 1u);
    // An empty status line means no missing-file notice was raised.
    EXPECT_EQ(road.state.status.text, "");
}

}  // namespace
