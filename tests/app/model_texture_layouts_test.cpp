// Models whose textures come in the pixel layouts real files carry, along
// the window's road without a window: the load and commit with a counting
// GPU, processing, a settings change, Export GLB and Export All.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "app/state/app_state.h"
#include "app/document/asset_prepare.h"
#include "app/jobs/background_export.h"
#include "app/jobs/deferred_actions.h"
#include "app/document/document_commit.h"
#include "app/export/model_export_actions.h"
#include "app/view/model_view_rules.h"
#include "app/jobs/processing_jobs.h"
#include "app/document/settings_operations.h"
#include "app/export/texture_export_actions.h"
#include "export/glb_textures.h"
#include "export/gltf_validator.h"
#include "export/texture_files.h"
#include "export_fixtures.h"
#include "fake_texture_gpu.h"
#include "models/model_fixtures.h"
#include "support/temp_folder.h"
#include "support/texture_layouts.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::TempFolder;

// Member order matters. fakeGpu is declared before state, so it is built first and destroyed after
// state, and state's textures release their GPU handles while the fake still exists. folder is
// destroyed last of all.
struct LayoutsRoad {
    TempFolder folder;
    FakeTextureGpu fakeGpu;
    AppState state;
    PaletteLibrary library;
    ProcessingJobs jobs;
    UndoHistory history;
    ExportFixtures::Dialogs dialogs;

    LayoutsRoad() {
        // Every upload the state makes goes through the fake, which counts the live ids in
        // fakeGpu.books.
        state.services.gpu = fakeGpu.gpu();
        // Each job runs as it starts.
        jobs.launch = [](ProcessingJobInput input) {
            std::promise<ProcessingJobResult> done;
            done.set_value(runProcessingJob(std::move(input)));
            return done.get_future();
        };
    }
    // Joins a file name onto the temporary folder.
    std::string path(const std::string& name) const { return (folder / name).string(); }

    // The five-map model in `layout`, its sampler filtering smoothly and
    // mirroring, as exporters often write it.
    void open(TextureLayouts::Layout layout) {
        ModelFixtures::GltfBuilder b = ModelFixtures::fiveMapModel(layout);
        b.root["samplers"] = {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 33648}}};
        // Every texture uses the one sampler at index 0, so the exported sampler can be checked
        // against a known input.
        for (nlohmann::json& texture : b.root["textures"]) texture["sampler"] = 0;
        ModelFixtures::writeFile(path("layered.glb"), b.glb());
        std::unique_ptr<PreparedAsset> asset = loadModelAsset(path("layered.glb"), nullptr, nullptr);
        // An ASSERT inside a helper returns only from the helper. A failed open then shows up
        // again at the caller's texture-count check.
        ASSERT_EQ(asset->error, "");
        std::string error;
        ASSERT_TRUE(commitPreparedAsset(error, *asset, state)) << error;
    }
    // The IQM quad whose one texture, beside it, is stored in `layout`.
    void openIqm(TextureLayouts::Layout layout) {
        // The image is named from the layout's file extension and written beside the quad, so the
        // IQM's material can find it by that name.
        const std::string image = std::string("skin") + TextureLayouts::caseOf(layout).extension;
        ModelFixtures::writeFile(path(image), TextureLayouts::encode(layout, TextureLayouts::picture(layout, 8, 8)));
        ModelFixtures::writeFile(path("quad.iqm"), ModelFixtures::iqmQuad(image));
        std::unique_ptr<PreparedAsset> asset = loadModelAsset(path("quad.iqm"), nullptr, nullptr);
        ASSERT_EQ(asset->error, "");
        std::string error;
        ASSERT_TRUE(commitPreparedAsset(error, *asset, state)) << error;
    }
    void process() {
        // Each round starts one job and polls it, and the synchronous launch finishes it within
        // the round. The limit of 100 rounds stops a loop that would never empty the queue.
        for (int i = 0; i < 100 && anyTextureWaitsForProcessing(state.document); ++i) {
            startProcessingJob(jobs, state.document, state.activePaletteIndex, state.status, library);
            pollProcessingJob(jobs, state.document, state.services, state.status);
        }
        ASSERT_FALSE(anyTextureWaitsForProcessing(state.document));
    }
    // Pixel size 2 on every texture, as the user steps it: 8 x 8 becomes
    // 4 x 4 cells.
    void coarsen() {
        for (size_t i = 0; i < state.document.textures.size(); ++i) {
            // stepActivePixelSize acts on the active texture only, so each texture is made active
            // in turn. The expected 2 after one step up assumes each texture starts at pixel size
            // 1.
            state.document.activeTexture = int32_t(i);
            stepActivePixelSize(textureEditRefs(state, history), +1);
            EXPECT_EQ(state.document.textures[i]->edit.settings.pixelSize, 2) << state.document.textures[i]->name;
        }
        // Texture 0 is made active again so that later steps start from the same texture as a
        // fresh load.
        state.document.activeTexture = 0;
    }
    // Returns the first texture in the given map slot, or nullptr when none has it.
    TextureEntry* texture(MapSlot mapType) {
        for (auto& entry : state.document.textures)
            if (entry->mapType == mapType) return entry.get();
        return nullptr;
    }
};

// A largest difference of 0 means every channel of every pixel matches.
bool samePixels(const Image& a, const Image& b) { return TextureLayouts::largestDifference(a, b) == 0; }

// The glTF with five maps in its buffer (diffuse, metallic, normal,
// roughness, occlusion, emission as textures) and the IQM whose material
// names one image file beside it.
TEST(ModelTextureLayouts, EveryTextureIsShownAndASettingChangeReachesTheModel) {
    // Each layout is tried as glTF and as IQM. A fresh LayoutsRoad per pass keeps files and GPU
    // counts from carrying over between passes.
    for (const bool iqm : {false, true}) for (const TextureLayouts::Case& format : TextureLayouts::all()) {
        SCOPED_TRACE(std::string(iqm ? "IQM " : "glTF ") + format.name);
        LayoutsRoad road;
        if (iqm) road.openIqm(format.layout);
        else road.open(format.layout);
        AppState& state = road.state;
        // The glTF gives six textures because roughness and metalness arrive as separate entries.
        // The IQM quad names one image.
        ASSERT_EQ(state.document.textures.size(), iqm ? 1u : 6u);
        for (const auto& entry : state.document.textures) {
            SCOPED_TRACE(entry->name);
            // A non-zero id means the texture was uploaded at commit, both as source and as
            // result.
            EXPECT_NE(GpuTextures::sourceId(state.services.gpuTextures, entry->id), 0u);  // also the Textures window's thumbnail
            EXPECT_NE(GpuTextures::resultId(state.services.gpuTextures, entry->id), 0u);
            EXPECT_TRUE(isValidRgba8(entry->source.image));
        }
        // The base colour holds the picture the file stored.
        const TextureEntry* albedo = road.texture(MapSlot::Albedo);
        ASSERT_NE(albedo, nullptr);
        // picture() with the base colour seed rebuilds what fiveMapModel stored. The comparison
        // allows the layout's tolerance instead of requiring exact pixels.
        EXPECT_LE(TextureLayouts::largestDifference(
                      albedo->source.image,
                      TextureLayouts::picture(format.layout, 8, 8, ModelFixtures::BaseColorSeed).image),
                  format.tolerance);
        road.process();
        // The upload hash is taken before the settings change, so a change in the hash shows the
        // 3D view will draw again.
        const uint32_t before = ModelViewRules::textureUploadHash(state.document, state.livePreviewView);
        std::vector<SharedImage> firstResults;  // held, so their pixels stay
        for (const auto& entry : state.document.textures) firstResults.push_back(entry->processed.image);

        road.coarsen();
        road.process();
        EXPECT_NE(ModelViewRules::textureUploadHash(state.document, state.livePreviewView), before)
            << "the 3D view draws again";
        for (size_t i = 0; i < state.document.textures.size(); ++i) {
            const TextureEntry& entry = *state.document.textures[i];
            SCOPED_TRACE(entry.name);
            // Each new result must differ from the one held from the first processing.
            EXPECT_FALSE(samePixels(entry.processed.image.image, firstResults[i].image));
            // 8 pixels at pixel size 2 give 4 cells.
            EXPECT_EQ(TextureExport::exportImage(entry).width, 4);
            const unsigned result = GpuTextures::resultId(state.services.gpuTextures, entry.id);
            EXPECT_NE(result, 0u);
            // The new result id must be live in the fake GPU exactly once.
            EXPECT_EQ(road.fakeGpu.books->live.count(result), 1u);
        }
    }
}

// Export GLB keeps the glTF source and puts every processed texture in it
// at its processed size, sampled NEAREST; the wraps the file gave stay.
TEST(ModelTextureLayouts, ExportGlbCarriesEveryProcessedTexture) {
    // Only glTF is opened, because Export GLB keeps the glTF source.
    for (const TextureLayouts::Case& format : TextureLayouts::all()) {
        SCOPED_TRACE(format.name);
        LayoutsRoad road;
        road.open(format.layout);
        road.coarsen();
        road.process();
        road.dialogs.answerSave(road.state, road.path("out.glb"));
        ASSERT_TRUE(ModelExportActions::exportGltfAction(road.state));
        // The export runs through the deferred actions, and the status is checked only after three
        // flushes of that queue.
        for (int i = 0; i < 3; ++i) flushDeferredActions(road.state);
        EXPECT_EQ(road.state.status.text, "Saved out.glb");
        GltfValidator::expectValid(road.folder / "out.glb");

        const std::vector<GlbTextures::Reference> references = GlbTextures::read(road.folder / "out.glb");
        // Six textures give five references because roughness and metalness share one image.
        ASSERT_EQ(references.size(), 5u);
        for (const GlbTextures::Reference& reference : references) {
            SCOPED_TRACE(reference.slot);
            EXPECT_EQ(reference.sampler.value("magFilter", 0), 9728);
            EXPECT_EQ(reference.sampler.value("minFilter", 0), 9728);
            // The wrap comes through unchanged from the sampler written in open(), while both
            // filters are replaced.
            EXPECT_EQ(reference.sampler.value("wrapS", 0), 33648);
            ASSERT_TRUE(reference.image.ok) << reference.image.error;
            ASSERT_EQ(reference.image.width, 4u);
            ASSERT_EQ(reference.image.height, 4u);
            // Copies the bytes the export takes for a map slot, sized by ImageOps::dataSize.
            const auto processed = [&](MapSlot mapType) {
                const TextureEntry* entry = road.texture(mapType);
                EXPECT_NE(entry, nullptr);
                const Image& image = TextureExport::exportImage(*entry);
                const auto* p = static_cast<const uint8_t*>(image.data);
                return std::vector<uint8_t>(p, p + ImageOps::dataSize(image));
            };
            if (reference.slot == "metallicRoughnessTexture") {
                const std::vector<uint8_t> roughness = processed(MapSlot::Roughness);
                const std::vector<uint8_t> metallic = processed(MapSlot::Metalness);
                // A 4 x 4 image has 16 pixels. Green must hold the red channel of the processed
                // roughness map, and blue the red channel of the processed metalness map.
                for (size_t p = 0; p < 16; ++p) {
                    EXPECT_EQ(reference.image.rgba[p * 4 + 1], roughness[p * 4]) << p;
                    EXPECT_EQ(reference.image.rgba[p * 4 + 2], metallic[p * 4]) << p;
                }
                continue;
            }
            // Any slot not named here is taken to be emission.
            const MapSlot mapType = reference.slot == "baseColorTexture"   ? MapSlot::Albedo
                                    : reference.slot == "normalTexture"    ? MapSlot::Normal
                                    : reference.slot == "occlusionTexture" ? MapSlot::Occlusion
                                                                           : MapSlot::Emission;
            // Whole RGBA buffers are compared byte for byte.
            EXPECT_EQ(reference.image.rgba, processed(mapType));
        }
    }
}

TEST(ModelTextureLayouts, ExportAllWritesOneFilePerEnabledTexture) {
    for (const TextureLayouts::Case& format : TextureLayouts::all()) {
        SCOPED_TRACE(format.name);
        LayoutsRoad road;
        road.open(format.layout);
        ASSERT_EQ(road.state.document.textures.size(), 6u);
        road.coarsen();
        road.process();
        // Disabling one of the six textures leaves five files to write.
        road.state.document.textures[2]->exportEnabled = false;
        fs::create_directory(road.folder / "out");
        road.dialogs.answerFolder(road.state, (road.folder / "out").string());
        ASSERT_TRUE(ExportFixtures::exportAllTexturesAction(road.state, 1));
        // The loop polls up to 10000 times and sleeps 1 ms while the job runs, so it waits about
        // ten seconds at most.
        for (int i = 0; i < 10000 && road.state.exportJob; ++i) {
            BackgroundExport::update(exportRefs(road.state), road.state.requests);
            if (road.state.exportJob) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(road.state.status.text, "Textures saved: 5");
        size_t files = 0;
        // Every file in the output folder must decode as a PNG 4 pixels wide. Counting them proves
        // no file was written for the disabled texture.
        for (const fs::directory_entry& entry : fs::directory_iterator(road.folder / "out")) {
            const TestSupport::DecodedPng png = TestSupport::decodePng(
                [&] {
                    const std::string text = TestSupport::readBytes(entry.path());
                    return std::vector<uint8_t>(text.begin(), text.end());
                }());
            EXPECT_TRUE(png.ok) << entry.path();
            EXPECT_EQ(png.width, 4u) << entry.path();
            ++files;
        }
        EXPECT_EQ(files, 5u);
    }
}

}  // namespace
