/*
 * Tests processBatchModel, the per-input step of a --glb batch, by calling it directly instead of
 * running the program. Each ModelJob owns a fresh temp folder, options that write there with glb
 * on and pixel size 4, and a BatchRunContext. run() returns "" on success or the input's message.
 * Successful outputs are loaded back through ModelAsset, read for texture references with
 * GlbTextures, or passed to the glTF validator. Failure cases check that no output file is left
 * behind. FailingWrites makes the write or the replace step fail for one named output, so disk
 * errors are tested without a full disk.
 */
#include "batch/batch_model_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "batch/batch_run_context.h"
#include "export/glb_textures.h"
#include "export/gltf_validator.h"
#include "models/model_asset.h"
#include "model_samples.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"
#include "support/texture_layouts.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::TempFolder;

// A fresh fixture for each case. Options and context can be changed before run(), as the format
// test does.
struct ModelJob {
    TempFolder folder;
    BatchOptions options;
    BatchRunContext context;
    // Pixel size 4 turns a 16 × 16 texture into 4 × 4 cells and an 8 × 8 texture into 2 × 2.
    ModelJob() {
        options.out = folder.path().string();
        options.glb = true;
        options.pixelSize = 4;
    }
    // Builds an absolute path inside the fixture's folder, for both inputs and outputs.
    std::string path(const std::string& name) const { return (folder / name).string(); }
    std::string run(const std::string& input, const std::string& output) {
        return processBatchModel(path(input), path(output), options, context);
    }
};

// Collects the distinct RGB colours of an image, ignoring alpha. It reads 4 bytes per pixel and
// packs red, green and blue into one number, so (180, 120, 60) becomes 0xB4783C.
std::set<uint32_t> imageColours(const Image& image) {
    std::set<uint32_t> colors;
    const auto* p = static_cast<const uint8_t*>(image.data);
    for (int i = 0; i < image.width * image.height; ++i)
        colors.insert(uint32_t(p[4 * i]) << 16 | uint32_t(p[4 * i + 1]) << 8 | p[4 * i + 2]);
    return colors;
}

// Returns the first image whose slot equals the given number cast to MapSlot, or nullptr when
// there is none.
const ModelAsset::MaterialImage* imageOfSlot(const ModelAsset::LoadedModel& model, int slot) {
    for (const ModelAsset::MaterialImage& image : model.images)
        if (image.slot == MapSlot(slot)) return &image;
    return nullptr;
}

TEST(BatchModelJobTest, InputsThatCannotBeModelsFailWithTheirMessage) {
    ModelJob job;
    TestSupport::writeBytes(job.folder / "photo.png", "not read at all");
    TestSupport::writeBytes(job.folder / "broken.glb", "glTF but not really");
    ModelSamples::writeGltfWithoutItsBin(job.folder / "box.gltf");
    ModelSamples::writeGlbWithInfinitePosition(job.folder / "far.glb");
    // The PNG is refused by its kind before it is read, so its bytes do not matter.
    EXPECT_EQ(job.run("photo.png", "photo.glb"), "With --glb, inputs are models: GLB, GLTF, OBJ, FBX, IQM, VOX.");
    EXPECT_EQ(job.run("missing.glb", "missing_out.glb"),
              "The model file does not exist or cannot be read:\n" + job.path("missing.glb"));
    // For a fake GLB, only the presence of some message is checked, not its text.
    EXPECT_NE(job.run("broken.glb", "broken_out.glb"), "");
    // What the window says of the same files.
    EXPECT_EQ(job.run("box.gltf", "box_out.glb"), "Missing file: box0.bin");
    EXPECT_EQ(job.run("far.glb", "far_out.glb"), ModelAsset::nonFinitePositionsText(job.path("far.glb")));
    // None of the failed inputs leaves an output file.
    for (const char* written : {"photo.glb", "missing_out.glb", "broken_out.glb", "box_out.glb", "far_out.glb"})
        EXPECT_FALSE(fs::exists(job.folder / written)) << written;
}

// An OBJ of coloured materials has nothing to process until its colours are
// baked: the GLB then carries one processed palette texture per material.
TEST(BatchModelJobTest, AnUntexturedObjIsBakedAndWrittenWithItsTextures) {
    // The coloured OBJ has two materials, so two palette textures are expected.
    ModelJob job;
    ModelSamples::writeColoredObj(job.folder / "tiles.obj");
    ASSERT_EQ(job.run("tiles.obj", "tiles_processed.glb"), "");

    const ModelAsset::LoadedModel source = ModelAsset::loadModelForDocument(job.path("tiles.obj"), nullptr, nullptr);
    const ModelAsset::LoadedModel written =
        ModelAsset::loadModelForDocument(job.path("tiles_processed.glb"), nullptr, nullptr);
    ASSERT_EQ(written.error, "");
    // Baking keeps the mesh count of the source.
    EXPECT_EQ(written.model.meshes.size(), source.model.meshes.size());
    ASSERT_EQ(written.images.size(), 2u);
    std::set<uint32_t> colors;
    for (const ModelAsset::MaterialImage& image : written.images) {
        EXPECT_EQ(image.slot, MapSlot::Albedo);
        const std::set<uint32_t> these = imageColours(image.image.image);
        colors.insert(these.begin(), these.end());
    }
    EXPECT_EQ(colors.size(), 2u);  // one red-ish and one blue-ish material
    // Baking adds UVs to every mesh, because the palette texture is useless without them.
    for (const Models::Mesh& mesh : written.model.meshes) EXPECT_FALSE(mesh.texcoords.empty());
}

// The GLB of an OBJ names a full disk when its write met one, and only then;
// a glTF source's kept file does the same.
TEST(BatchModelJobTest, AFailedGlbSaysWhy) {
    struct Case {
        const char* input;
        SafeFileFaults::Step failing;
        std::string message;
    };
    // Only a failed write reports a full disk. A failed replace of the finished file gives the
    // plain GLB message, for both OBJ and glTF sources.
    const Case cases[] = {
        {"tiles.obj", SafeFileFaults::Step::Write, "The file could not be written: the disk is full."},
        {"tiles.obj", SafeFileFaults::Step::Replace, "The GLB could not be written."},
        {"panel.gltf", SafeFileFaults::Step::Write, "The file could not be written: the disk is full."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + ": " + c.message);
        ModelJob job;
        ModelSamples::writeColoredObj(job.folder / "tiles.obj");
        ModelSamples::writeTexturedGltf(job.folder / "panel.gltf");
        // The fault lasts until the end of this loop pass, so each case starts with writes that
        // work.
        const TestSupport::FailingWrites fault(c.failing, "out.glb");
        EXPECT_EQ(job.run(c.input, "out.glb"), c.message);
        EXPECT_FALSE(fs::exists(job.folder / "out.glb"));
    }
}

// A glTF source keeps its file: the textures are swapped for the processed
// ones (16 x 16 at pixel size 4 is 4 x 4 cells), the geometry and UVs stay.
TEST(BatchModelJobTest, AGltfKeepsItsGeometryAndGetsProcessedTextures) {
    ModelJob job;
    ModelSamples::writeTexturedGltf(job.folder / "panel.gltf");
    ASSERT_EQ(job.run("panel.gltf", "panel_processed.glb"), "");

    const ModelAsset::LoadedModel source = ModelAsset::loadModelForDocument(job.path("panel.gltf"), nullptr, nullptr);
    const ModelAsset::LoadedModel written =
        ModelAsset::loadModelForDocument(job.path("panel_processed.glb"), nullptr, nullptr);
    ASSERT_EQ(written.error, "");
    ASSERT_EQ(written.model.meshes.size(), source.model.meshes.size());
    // UVs must match element by element, since a glTF source keeps its geometry and only its
    // textures change.
    for (size_t m = 0; m < source.model.meshes.size(); ++m) {
        const Models::Mesh& a = source.model.meshes[m];
        const Models::Mesh& b = written.model.meshes[m];
        ASSERT_EQ(a.texcoords.size(), b.texcoords.size());
        EXPECT_TRUE(std::equal(a.texcoords.begin(), a.texcoords.end(), b.texcoords.begin()));
    }
    const ModelAsset::MaterialImage* base = imageOfSlot(written, 0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->image.image.width, 4);
    EXPECT_EQ(base->image.image.height, 4);
    // Four distinct colours in 4 × 4 cells show the texture was really processed, not just shrunk
    // to one colour.
    EXPECT_EQ(imageColours(base->image.image).size(), 4u);
    const ModelAsset::MaterialImage* normal = imageOfSlot(written, 2);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->image.image.width, 2);  // 8 x 8 at pixel size 4
}

// TIM and Aseprite have no place in a GLB: the textures go in as PNG.
TEST(BatchModelJobTest, FormatsAModelCannotHoldBecomePng) {
    // Neither format can go inside a GLB. Both must still produce the same 4-pixel-wide PNG base
    // texture.
    for (const ExportFormat format : {ExportFormat::Tim, ExportFormat::Aseprite}) {
        ModelJob job;
        job.options.exportOptions.format = format;
        ModelSamples::writeTexturedGltf(job.folder / "panel.gltf");
        ASSERT_EQ(job.run("panel.gltf", "panel_processed.glb"), "") << int(format);
        const ModelAsset::LoadedModel written =
            ModelAsset::loadModelForDocument(job.path("panel_processed.glb"), nullptr, nullptr);
        ASSERT_EQ(written.error, "") << int(format);
        const ModelAsset::MaterialImage* base = imageOfSlot(written, 0);
        ASSERT_NE(base, nullptr) << int(format);
        EXPECT_EQ(base->image.image.width, 4) << int(format);
    }
}

// Textures in the layouts real files carry are all processed: each map the
// written GLB refers to is a PNG of 2 x 2 cells (8 x 8 at pixel size 4),
// sampled NEAREST where the source filtered smoothly. The glTF carries five
// maps in the buffer; the IQM names one image file beside it.
TEST(BatchModelJobTest, EveryMapInEveryPixelLayoutIsProcessed) {
    struct Source {
        const char* file;
        size_t maps;
    };
    // Every pixel layout is tried for two sources: a GLB with five maps in its buffer, and an IQM
    // whose one texture is an image file beside it.
    for (const Source source : {Source{"layered.glb", 5}, Source{"quad.iqm", 1}}) {
        for (const TextureLayouts::Case& format : TextureLayouts::all()) {
            SCOPED_TRACE(std::string(source.file) + " " + format.name);
            ModelJob job;
            if (source.maps == 5) {
                ModelFixtures::GltfBuilder b = ModelFixtures::fiveMapModel(format.layout);
                // In glTF, 9729 is the LINEAR filter. Every texture is pointed at this one smooth
                // sampler.
                b.root["samplers"] = {{{"magFilter", 9729}, {"minFilter", 9729}}};
                for (nlohmann::json& texture : b.root["textures"]) texture["sampler"] = 0;
                ModelFixtures::writeFile(job.folder / source.file, b.glb());
            } else {
                // The image file gets the layout's extension, and is 8 × 8 so it becomes 2 × 2
                // cells at pixel size 4.
                const std::string image = std::string("skin") + format.extension;
                ModelFixtures::writeFile(job.folder / image,
                                         TextureLayouts::encode(format.layout, TextureLayouts::picture(format.layout, 8, 8)));
                ModelFixtures::writeFile(job.folder / source.file, ModelFixtures::iqmQuad(image));
            }
            ASSERT_EQ(job.run(source.file, "processed.glb"), "");
            GltfValidator::expectValid(job.folder / "processed.glb");
            const std::vector<GlbTextures::Reference> references = GlbTextures::read(job.folder / "processed.glb");
            ASSERT_EQ(references.size(), source.maps);
            for (const GlbTextures::Reference& reference : references) {
                SCOPED_TRACE(reference.slot);
                // 9728 is glTF's NEAREST filter. The written GLB must replace the smooth sampler
                // with it for both filters.
                EXPECT_EQ(reference.sampler.value("magFilter", 0), 9728);
                EXPECT_EQ(reference.sampler.value("minFilter", 0), 9728);
                ASSERT_TRUE(reference.image.ok) << reference.image.error;
                EXPECT_EQ(reference.image.width, 2u);
                EXPECT_EQ(reference.image.height, 2u);
            }
            // The IQM's only texture must land in the base colour slot.
            if (source.maps == 1) EXPECT_EQ(references[0].slot, "baseColorTexture");
        }
    }
}

}  // namespace
