// Material images leave the model loaders as RGBA8 whatever pixel layout the
// file held: both roads that make textures of them (the window's load and
// the batch) take them from extractMaterialImages.
#include "models/model_asset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fbx_fixtures.h"
#include "platform/image_limits.h"
#include "model_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/texture_layouts.h"

namespace {

using ModelFixtures::writeFile;
using TestSupport::TempFolder;
using TextureLayouts::Layout;

// Linear search for the image taken from the given material index and map slot; nullptr when there
// is none.
const ModelAsset::MaterialImage* imageOf(const ModelAsset::LoadedModel& loaded, int material, int slot) {
    for (const ModelAsset::MaterialImage& image : loaded.images)
        if (image.material == material && image.slot == MapSlot(slot)) return &image;
    return nullptr;
}

// The picture of `seed` with every pixel made (c, c, c, 255) from one channel:
// what the loader keeps of a packed metallic-roughness map.
TestImage channelAsGrey(const TestImage& picture, int channel) {
    return TestImages::fromFunction(picture.width(), picture.height(), [&](int x, int y) {
        const Color c = picture.at(x, y);
        // Channel 1 takes green; any other channel takes blue.
        const uint8_t v = channel == 1 ? c.g : c.b;
        return Color{v, v, v, 255};
    });
}

TEST(MaterialImageLayouts, EveryGltfMapInEveryLayoutComesOutRgba8) {
    // One pass for each layout TextureLayouts lists, each in its own temporary folder.
    for (const TextureLayouts::Case& format : TextureLayouts::all()) {
        SCOPED_TRACE(format.name);
        TempFolder folder;
        const std::string path = (folder / "layered.glb").string();
        // The glb holds five textures in the chosen layout, each made from its own seed.
        writeFile(path, ModelFixtures::fiveMapModel(format.layout).glb());
        TestSupport::LogCapture log;
        const ModelAsset::LoadedModel loaded = ModelAsset::loadModelForDocument(path, nullptr, nullptr);
        ASSERT_EQ(loaded.error, "");
        // A layout the conversion can't store shows up as this warning, not as a load error.
        EXPECT_FALSE(log.contains("could not be stored"));
        // Rebuilds the 8 by 8 picture the fixture encoded for a seed, for comparison.
        const auto picture = [&](uint32_t seed) { return TextureLayouts::picture(format.layout, 8, 8, seed); };
        struct Map {
            int slot;
            const char* name;
            TestImage expected;
        };
        // Five textures give six images: the metallic-roughness texture comes out as two grey
        // maps, metallic from its blue channel and roughness from its green.
        const Map maps[] = {
            {0, "Layered - Diffuse", picture(ModelFixtures::BaseColorSeed)},
            {1, "Layered - Metallic", channelAsGrey(picture(ModelFixtures::MetallicRoughnessSeed), 2)},
            {2, "Layered - Normal", picture(ModelFixtures::NormalSeed)},
            {3, "Layered - Roughness", channelAsGrey(picture(ModelFixtures::MetallicRoughnessSeed), 1)},
            {4, "Layered - Occlusion", picture(ModelFixtures::OcclusionSeed)},
            {5, "Layered - Emission", picture(ModelFixtures::EmissiveSeed)},
        };
        EXPECT_EQ(loaded.images.size(), std::size(maps));
        for (const Map& map : maps) {
            SCOPED_TRACE(map.name);
            // Each image is found by material 1 and its slot, not by its place in the list.
            const ModelAsset::MaterialImage* image = imageOf(loaded, 1, map.slot);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->name, map.name);
            EXPECT_FALSE(image->plain);
            EXPECT_TRUE(isValidRgba8(image->image.image));
            // Pixels may differ from the expected picture by at most the layout's tolerance.
            EXPECT_LE(TextureLayouts::largestDifference(image->image.image, map.expected.image), format.tolerance);
        }
    }
}

// The OBJ, FBX and IQM loaders put their images in the same list; a few
// layouts through OBJ and FBX, and every layout through IQM (whose material
// is a bare file name beside the model), show they land on the same
// conversion.
TEST(MaterialImageLayouts, ObjFbxAndIqmImagesComeOutRgba8) {
    struct Case {
        const char* name;
        Layout layout;
        const char* model;  // file name
        const char* textureName;
    };
    const Case cases[] = {
        {"OBJ with a baseline JPEG", Layout::BaselineJpeg, "m.obj", "Skin - Diffuse"},
        {"OBJ with a grey PNG", Layout::GreyPng, "m.obj", "Skin - Diffuse"},
        {"OBJ with a 16-bit PNG", Layout::Rgb16Png, "m.obj", "Skin - Diffuse"},
        {"FBX with a stored palette PNG", Layout::PalettePng, "m.fbx", "Skin - Diffuse"},
        {"FBX with a progressive JPEG file", Layout::ProgressiveJpeg, "m.fbx", "Skin - Diffuse"},
        {"IQM with an RGB PNG", Layout::RgbPng, "m.iqm", "Material 0 - Diffuse"},
        {"IQM with an RGBA PNG", Layout::RgbaPng, "m.iqm", "Material 0 - Diffuse"},
        {"IQM with a grey PNG", Layout::GreyPng, "m.iqm", "Material 0 - Diffuse"},
        {"IQM with a grey and alpha PNG", Layout::GreyAlphaPng, "m.iqm", "Material 0 - Diffuse"},
        {"IQM with a palette PNG", Layout::PalettePng, "m.iqm", "Material 0 - Diffuse"},
        {"IQM with a 16-bit PNG", Layout::Rgb16Png, "m.iqm", "Material 0 - Diffuse"},
        {"IQM with a baseline JPEG", Layout::BaselineJpeg, "m.iqm", "Material 0 - Diffuse"},
        {"IQM with a progressive JPEG", Layout::ProgressiveJpeg, "m.iqm", "Material 0 - Diffuse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const TextureLayouts::Case& format = TextureLayouts::caseOf(c.layout);
        const TestImage picture = TextureLayouts::picture(c.layout, 8, 8);
        const std::vector<uint8_t> bytes = TextureLayouts::encode(c.layout, picture);
        // The file name takes the layout's extension, and each model refers to the image by this
        // name.
        const std::string imageName = std::string("skin") + format.extension;
        const std::string model = c.model;
        if (model == "m.obj") {
            writeFile(folder / imageName, bytes);
            // The MTL file makes the image the diffuse map of material Skin, which the
            // one-triangle OBJ uses.
            writeFile(folder / "m.mtl", "newmtl Skin\nmap_Kd " + imageName + "\n");
            writeFile(folder / "m.obj", std::string("mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                                    "vt 0 0\nvt 1 0\nvt 0 1\nusemtl Skin\nf 1/1 2/2 3/3\n"));
        } else if (model == "m.iqm") {
            writeFile(folder / imageName, bytes);
            // iqmQuad stores the image name as the mesh's material, so the IQM loader looks for
            // the file beside the model.
            writeFile(folder / model, ModelFixtures::iqmQuad(imageName));
        } else {
            FbxFixtures::Texture texture;
            texture.relativeName = imageName;
            // Only the palette PNG case embeds the image in the FBX; every other FBX case writes
            // it beside the model.
            texture.embedded = c.layout == Layout::PalettePng;
            if (texture.embedded) texture.content = bytes;
            else writeFile(folder / imageName, bytes);
            FbxFixtures::Material material;
            material.name = "Skin";
            material.textures = {texture};
            FbxFixtures::Scene scene;
            scene.materials = {material};
            FbxFixtures::MeshNode node = FbxFixtures::triangle();
            node.uvs = {{0, 0}, {1, 0}, {0, 1}};
            node.materials = {0};
            scene.nodes = {node};
            writeFile(folder / model, scene.text());
        }
        const ModelAsset::LoadedModel loaded = ModelAsset::loadModelForDocument((folder / model).string(), nullptr, nullptr);
        ASSERT_EQ(loaded.error, "");
        // One material with one map gives exactly one image.
        ASSERT_EQ(loaded.images.size(), 1u);
        const ModelAsset::MaterialImage& image = loaded.images[0];
        EXPECT_EQ(image.name, c.textureName);
        // Only glTF names wraps; these repeat.
        const Models::MaterialMap& map = loaded.model.materials[size_t(image.material)].maps[MapSlot::Albedo];
        EXPECT_EQ(map.wrapS, TextureWrap::Repeat);
        EXPECT_EQ(map.wrapT, TextureWrap::Repeat);
        EXPECT_TRUE(isValidRgba8(image.image.image));
        EXPECT_LE(TextureLayouts::largestDifference(image.image.image, picture.image), format.tolerance);
    }
}

// A layout nothing converts (no loader makes one today) is dropped with the
// warning; the other maps of the material stay.
TEST(MaterialImageLayouts, AnImageThatCannotBeStoredIsSkippedWithItsName) {
    Models::Model model;
    model.materials.resize(1);
    Models::DeferredImageList list;
    // A 2 by 2 image with a pixel format value the extraction cannot store.
    Image odd{std::malloc(2 * 2 * 2), 2, 2, 1, PixelFormat(3)};
    model.materials[0].maps[MapSlot::Albedo].texture = list.add(OwnedImage(odd));
    TestImage rgb = TextureLayouts::picture(Layout::RgbPng, 2, 2);
    OwnedImage rgbPixels = ImageOps::copy(rgb.image);
    // Converted to Rgb8, so the normal map starts in a layout other than RGBA8 and must still come
    // out matching exactly.
    ImageOps::convert(rgbPixels.image, PixelFormat::Rgb8);
    model.materials[0].maps[MapSlot::Normal].texture = list.add(std::move(rgbPixels));
    Models::ModelImportInfo info;
    // The material name starts both the warning and the image names.
    info.materialNames = {"Hull"};

    TestSupport::LogCapture log;
    const std::vector<ModelAsset::MaterialImage> images = ModelAsset::extractMaterialImages(model, list, info);
    EXPECT_TRUE(log.contains("WARNING: Skipping material texture that could not be stored: Hull - Diffuse"));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].name, "Hull - Normal");
    EXPECT_EQ(TextureLayouts::largestDifference(images[0].image.image, rgb.image), 0);
    // The skipped map's texture handle is cleared to 0 in the model.
    EXPECT_EQ(model.materials[0].maps[MapSlot::Albedo].texture, 0u);
}

}  // namespace
