/*
 * Tests writeGltfRebuild, which writes a document's model and textures either as a binary GLB or
 * as a text glTF with a separate bin file and image files. writeGlb splits a written GLB into its
 * JSON root and BIN chunk. accessorFloats and accessorBytes read an accessor's data back through
 * its buffer view. Each test builds a Document from the writer fixtures, writes it into a
 * temporary folder, and checks the JSON fields, the decoded images and the validator result, and
 * also reloads the file through the model loader. The failure tests inject write faults or a
 * pixel-buffer limit and check the WriteFailure and message reported.
 */
#include "export/gltf_rebuild_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "gltf_validator.h"
#include "model_writer_fixtures.h"
#include "models/model_load.h"
#include "platform/image_decode.h"
#include "platform/process_state.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;
using WriterFixtures::Document;

// bin repeats glb.bin so the accessor helpers can reach the chunk directly.
struct Written {
    bool ok = false;
    json root;
    std::vector<uint8_t> bin;
    WriterFixtures::GlbParts glb;
};

// true selects the binary GLB; when the write fails, ok is false and root and bin stay empty.
Written writeGlb(const Document& document, const std::filesystem::path& path, int scale = 1) {
    Written out;
    out.ok = bool(GltfRebuild::writeGltfRebuild(document.input(), path.string(), true, scale));
    if (!out.ok) return out;
    out.glb = WriterFixtures::splitGlb(TestSupport::readBytes(path));
    out.root = json::parse(out.glb.jsonText);
    out.bin = out.glb.bin;
    return out;
}

// The floats of an accessor of a written GLB.
std::vector<float> accessorFloats(const Written& written, int accessor) {
    const json& a = written.root["accessors"][accessor];
    const json& view = written.root["bufferViews"][a["bufferView"].get<int>()];
    // Floats per element come from the accessor type: 3 for VEC3, 2 for VEC2, else 1. Three VEC3
    // normals read 9 floats, 36 bytes, taken packed from the view's byteOffset.
    const size_t count = a["count"].get<size_t>() * (a["type"] == "VEC3" ? 3 : a["type"] == "VEC2" ? 2 : 1);
    std::vector<float> out(count);
    std::memcpy(out.data(), written.bin.data() + view["byteOffset"].get<size_t>(), count * 4);
    return out;
}

std::vector<uint8_t> accessorBytes(const Written& written, int accessor) {
    const json& a = written.root["accessors"][accessor];
    const json& view = written.root["bufferViews"][a["bufferView"].get<int>()];
    // Returns the whole buffer view, whatever the accessor's count.
    const auto begin = written.bin.begin() + view["byteOffset"].get<std::ptrdiff_t>();
    return std::vector<uint8_t>(begin, begin + view["byteLength"].get<std::ptrdiff_t>());
}

// Loads the file back through our loader and compares mesh count and UVs.
void expectLoadsBack(const std::filesystem::path& path, const Models::Model& original) {
    GltfValidator::expectValid(path);
    Models::DeferredImageList images;
    const Models::Model loaded = Models::loadModelFile(path.string(), images);
    std::vector<const Models::Mesh*> written;
    // Meshes without positions or vertices are left out of the file, so only the others are
    // compared, in order.
    for (const Models::Mesh& mesh : original.meshes)
        if (!mesh.positions.empty() && mesh.vertexCount > 0) written.push_back(&mesh);
    ASSERT_EQ(loaded.meshes.size(), written.size()) << path;
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(loaded.meshes[i].vertexCount, written[i]->vertexCount) << path << " mesh " << i;
        EXPECT_EQ(std::vector<float>(loaded.meshes[i].texcoords.begin(), loaded.meshes[i].texcoords.end()),
                  std::vector<float>(written[i]->texcoords.begin(), written[i]->texcoords.end()))
            << path << " mesh " << i;
    }
}

TEST(GltfRebuild, GlbContainerLengthsAndPadding) {
    TestSupport::TempFolder folder;
    Document document;
    WriterFixtures::texturedQuad(document);
    const Written out = writeGlb(document, folder / "crate.glb");
    ASSERT_TRUE(out.ok);
    ASSERT_TRUE(out.glb.ok);
    // Both chunk lengths must be multiples of 4, as GLB requires.
    const size_t j = out.glb.jsonText.size();
    const size_t b = out.glb.bin.size();
    EXPECT_EQ(j % 4, 0u);
    EXPECT_EQ(b % 4, 0u);
    // 28 bytes are the 12-byte GLB header plus two 8-byte chunk headers.
    EXPECT_EQ(out.glb.total, 28 + j + b);
    EXPECT_EQ(std::filesystem::file_size(folder / "crate.glb"), 28 + j + b);
    EXPECT_EQ(out.glb.jsonText.find('\n'), std::string::npos);  // compact
    // Padding of the JSON chunk is spaces after the closing brace.
    const size_t end = out.glb.jsonText.find_last_not_of(' ');
    EXPECT_EQ(out.glb.jsonText[end], '}');
    // A GLB has one buffer, the BIN chunk, with no uri.
    EXPECT_EQ(out.root["buffers"], json::parse(R"([{"byteLength":)" + std::to_string(b) + "}]"));
    EXPECT_EQ(out.root["asset"], json::parse(R"({"generator":"Quorvel Mosaicor","version":"2.0"})"));
    EXPECT_EQ(out.root["samplers"],
              json::parse(R"([{"magFilter":9728,"minFilter":9728,"wrapS":10497,"wrapT":10497}])"));
    EXPECT_EQ(out.root["images"][0]["mimeType"], "image/png");
    EXPECT_EQ(out.root["nodes"], json::parse(R"([{"mesh":0,"name":"crate"}])"));
    // The image view comes first and has no target.
    EXPECT_FALSE(out.root["bufferViews"][0].contains("target"));
    expectLoadsBack(folder / "crate.glb", document.model);
}

TEST(GltfRebuild, WithoutTexturesOnlyFactorsAndVertexData) {
    struct Case {
        const char* name;
        bool enabled;
        std::optional<MapSlot> mapType;
        bool validImage;
    };
    // In every case the material ends up with no usable texture: none at all, one disabled, one in
    // a slot that is not written, or one with an empty image.
    const Case cases[] = {
        {"no texture at all", true, std::nullopt, true},
        {"texture disabled", false, MapSlot::Albedo, true},
        {"roughness map only", true, MapSlot::Roughness, true},
        {"no valid image", true, MapSlot::Albedo, false},
    };
    for (const Case& c : cases) {
        TestSupport::TempFolder folder;
        Document document;
        document.model.meshes.push_back(WriterFixtures::quad());
        document.model.materials.push_back(WriterFixtures::material({255, 0, 0, 255}));
        if (c.mapType) {
            auto& texture = document.addTexture(0, *c.mapType, c.validImage ? TestImages::solid(2, 2, {}) : TestImage(),
                                                c.validImage ? TestImages::solid(2, 2, {}) : TestImage());
            texture.exportEnabled = c.enabled;
        }
        const Written out = writeGlb(document, folder / "m.glb");
        ASSERT_TRUE(out.ok) << c.name;
        // None of the texture arrays appears in the file.
        for (const char* key : {"samplers", "textures", "images"}) EXPECT_FALSE(out.root.contains(key)) << c.name << key;
        // The factors come from the red material, whose channel value 255 is written as 1.0.
        EXPECT_EQ(out.root["materials"][0]["pbrMetallicRoughness"],
                  json::parse(R"({"baseColorFactor":[1.0,0.0,0.0,1.0],"metallicFactor":0.0,"roughnessFactor":1.0})"))
            << c.name;
        EXPECT_EQ(out.root["bufferViews"].size(), 4u) << c.name;  // positions, normals, uvs, indices
        GltfValidator::expectValid(folder / "m.glb");
    }
}

TEST(GltfRebuild, FirstTextureOfAMaterialMapWinsAndMapsFindTheirSlots) {
    TestSupport::TempFolder folder;
    Document document;
    // The fixture already gives material 0 a 4 x 4 base colour texture, so the 8 x 8 one added
    // next is a second texture for the same slot.
    WriterFixtures::texturedQuad(document);
    document.addTexture(0, MapSlot::Albedo, TestImages::solid(8, 8, {}), TestImages::solid(8, 8, {}));
    document.addTexture(0, MapSlot::Normal, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {128, 128, 255, 255}));
    document.addTexture(0, MapSlot::Occlusion, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    document.addTexture(0, MapSlot::Emission, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    // The metalness map has no place among the written slots, so four images are written, not
    // five.
    document.addTexture(0, MapSlot::Metalness, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    const Written out = writeGlb(document, folder / "m.glb");
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.root["images"].size(), 4u);
    const json& material = out.root["materials"][0];
    EXPECT_EQ(material["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
    EXPECT_EQ(material["normalTexture"]["index"], 1);
    EXPECT_EQ(material["occlusionTexture"]["index"], 2);
    EXPECT_EQ(material["emissiveTexture"]["index"], 3);
    // An emissive texture brings an emissive factor of one.
    EXPECT_EQ(material["emissiveFactor"], json::parse("[1.0,1.0,1.0]"));
    // The first base colour texture (4 x 4) was written, not the 8 x 8 one.
    const std::vector<uint8_t> png = accessorBytes(out, 0);  // view 0 is image 0's
    (void)png;
    const json& view = out.root["bufferViews"][out.root["images"][0]["bufferView"].get<int>()];
    // Decodes the PNG straight from the BIN chunk at image 0's buffer view.
    const DecodedImage decoded = decodeImageBytes(out.bin.data() + view["byteOffset"].get<size_t>(),
                                                  view["byteLength"].get<size_t>(), ".png");
    ASSERT_FALSE(decoded.image.empty());
    EXPECT_EQ(decoded.image.width(), 4);
    expectLoadsBack(folder / "m.glb", document.model);
}

TEST(GltfRebuild, VertexColours) {
    struct Case {
        const char* name;
        uint8_t firstRed;
        bool fromGltf;
        bool expectColors;
        uint8_t expectFirstRed;
    };
    // White vertex colours are left out. sRGB 128 is about 0.502, which converts to about 0.216
    // linear, and 0.216 * 255 gives 55. Colours from a glTF source are already linear and kept as
    // they are.
    const Case cases[] = {
        {"all white", 255, false, false, 0},
        {"sRGB 128 becomes linear 55", 128, false, true, 55},
        {"glTF colours are kept", 128, true, true, 128},
    };
    for (const Case& c : cases) {
        TestSupport::TempFolder folder;
        Document document;
        document.settings.fromGltf = c.fromGltf;
        // 12 bytes: three vertices, RGBA each.
        std::vector<uint8_t> colors(12, 255);
        colors[0] = c.firstRed;
        colors[3] = 7;  // alpha stays
        // In the all-white case the first alpha is made 255 too, so every colour is opaque white
        // and COLOR_0 is dropped.
        if (c.firstRed == 255) colors[3] = 255;
        document.model.meshes.push_back(WriterFixtures::mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {}, colors));
        const Written out = writeGlb(document, folder / "m.glb");
        ASSERT_TRUE(out.ok) << c.name;
        const json& attributes = out.root["meshes"][0]["primitives"][0]["attributes"];
        ASSERT_EQ(attributes.contains("COLOR_0"), c.expectColors) << c.name;
        GltfValidator::expectValid(folder / "m.glb");
        if (!c.expectColors) continue;
        const int accessor = attributes["COLOR_0"];
        EXPECT_EQ(out.root["accessors"][accessor]["normalized"], true);
        const std::vector<uint8_t> bytes = accessorBytes(out, accessor);
        ASSERT_EQ(bytes.size(), 12u) << c.name;
        EXPECT_EQ(bytes[0], c.expectFirstRed) << c.name;
        EXPECT_EQ(bytes[3], 7) << c.name;
        // The second vertex's red of 255 stays 255 after conversion.
        EXPECT_EQ(bytes[4], 255) << c.name;
    }
}

TEST(GltfRebuild, NormalsAreUnitLengthAndZeroPointsUp) {
    TestSupport::TempFolder folder;
    Document document;
    document.model.meshes.push_back(
        WriterFixtures::mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 0, 0, 0, 0, 3, 3, 4, 0}));
    const Written out = writeGlb(document, folder / "m.glb");
    ASSERT_TRUE(out.ok);
    const int accessor = out.root["meshes"][0]["primitives"][0]["attributes"]["NORMAL"];
    EXPECT_EQ(accessorFloats(out, accessor), (std::vector<float>{0, 1, 0, 0, 0, 1, 0.6f, 0.8f, 0}));
    // Without indices the primitive has none.
    EXPECT_FALSE(out.root["meshes"][0]["primitives"][0].contains("indices"));
    const int position = out.root["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
    // Component-wise bounds of the positions (0,0,0), (1,0,0) and (0,1,0).
    EXPECT_EQ(out.root["accessors"][position]["min"], json::parse("[0.0,0.0,0.0]"));
    EXPECT_EQ(out.root["accessors"][position]["max"], json::parse("[1.0,1.0,0.0]"));
    expectLoadsBack(folder / "m.glb", document.model);
}

TEST(GltfRebuild, MaterialsAreThoseUsedNumberedDensely) {
    TestSupport::TempFolder folder;
    Document document;
    for (int i = 0; i < 3; ++i) document.model.meshes.push_back(WriterFixtures::quad(float(i)));
    document.model.materials = {WriterFixtures::material({255, 0, 0, 255}), WriterFixtures::material({0, 255, 0, 255}),
                                WriterFixtures::material({0, 0, 255, 255})};
    // Mesh 0 uses material 2, mesh 1 none, and mesh 2 an index past the end. Only material 2 is
    // written, renumbered to 0 and named from materialNames[2].
    document.model.meshMaterial = {2, -1, 7};
    document.settings.materialNames = {"Red", "Green", "Blue"};
    const Written out = writeGlb(document, folder / "m.glb");
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.root["materials"].size(), 1u);
    EXPECT_EQ(out.root["materials"][0]["name"], "Blue");
    const json& primitives = out.root["meshes"][0]["primitives"];
    EXPECT_EQ(primitives[0]["material"], 0);
    // Meshes with -1 or an out-of-range material get no material field.
    EXPECT_FALSE(primitives[1].contains("material"));
    EXPECT_FALSE(primitives[2].contains("material"));
    expectLoadsBack(folder / "m.glb", document.model);
}

TEST(GltfRebuild, IndexedPngOfTooManyColoursIsWrittenAsRgba) {
    TestSupport::TempFolder folder;
    Document document;
    document.model.meshes.push_back(WriterFixtures::quad());
    document.settings.exportFormat = ExportFormat::IndexedPng;
    // Seeded noise with too many colours for a palette, so it falls back to RGBA; the one-colour
    // normal map keeps its palette.
    TestImage busy = TestImages::noise(32, 32, 7);
    document.addTexture(0, MapSlot::Albedo, busy.clone(), busy.clone());
    document.addTexture(0, MapSlot::Normal, TestImages::solid(4, 4, {1, 2, 3, 255}),
                        TestImages::solid(4, 4, {1, 2, 3, 255}));
    const Written out = writeGlb(document, folder / "m.glb");
    ASSERT_TRUE(out.ok);
    auto pngColorType = [&](int image) {
        const json& view = out.root["bufferViews"][out.root["images"][image]["bufferView"].get<int>()];
        // Offset 25 skips the 8-byte PNG signature, the 8-byte IHDR chunk header, and the width,
        // height and bit depth (4 + 4 + 1 bytes).
        return out.bin[view["byteOffset"].get<size_t>() + 25];  // IHDR colour type
    };
    EXPECT_EQ(pngColorType(0), 6);  // RGBA
    EXPECT_EQ(pngColorType(1), 3);  // palette
    GltfValidator::expectValid(folder / "m.glb");
}

TEST(GltfRebuild, TextGltfBesideItsBinAndImages) {
    struct Case {
        const char* name;
        EngineLayoutId profile;
        const char* imageUri;
        const char* imageFile;
        const char* sidecar;
    };
    // The custom layout puts the image beside the glTF with no side file. The Unity and Godot
    // layouts put it under their texture folders with a .meta or .import side file.
    const Case cases[] = {
        {"custom layout", EngineLayoutId::Custom, "crate_tex0.png", "crate_tex0.png", ""},
        {"Unity layout", EngineLayoutId::Unity, "Assets/Textures/crate_tex0.png", "Assets/Textures/crate_tex0.png",
         "Assets/Textures/crate_tex0.png.meta"},
        {"Godot layout", EngineLayoutId::Godot, "art/textures/crate_tex0.png", "art/textures/crate_tex0.png",
         "art/textures/crate_tex0.png.import"},
    };
    for (const Case& c : cases) {
        TestSupport::TempFolder folder;
        Document document;
        WriterFixtures::texturedQuad(document);
        document.settings.exportProfile = c.profile;
        // false selects a text glTF; scale 2 makes the fixture's 4-wide texture 8 wide.
        ASSERT_TRUE(GltfRebuild::writeGltfRebuild(document.input(), (folder / "model.gltf").string(), false, 2))
            << c.name;
        const json root = json::parse(TestSupport::readBytes(folder / "model.gltf"));
        EXPECT_EQ(root["buffers"][0]["uri"], "model.bin") << c.name;
        // The bin is a separate file, and the buffer's byteLength must match that file's size.
        EXPECT_EQ(root["buffers"][0]["byteLength"], std::filesystem::file_size(folder / "model.bin")) << c.name;
        EXPECT_EQ(root["images"][0]["uri"], c.imageUri) << c.name;
        EXPECT_TRUE(std::filesystem::exists(folder / c.imageFile)) << c.name;
        if (*c.sidecar) EXPECT_TRUE(std::filesystem::exists(folder / c.sidecar)) << c.name;
        const DecodedImage image = decodeImageFile((folder / c.imageFile).string());
        EXPECT_EQ(image.image.width(), 8) << c.name;  // scale 2
        expectLoadsBack(folder / "model.gltf", document.model);
    }
}

TEST(GltfRebuild, TemplatedNamesAndPercentEncodedUris) {
    TestSupport::TempFolder folder;
    Document document;
    WriterFixtures::texturedQuad(document);
    document.addTexture(0, MapSlot::Normal, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    // Templated names replace the default stem_texN names. Spaces stay in the file names, and the
    // URIs percent-encode them.
    document.settings.templatedFileNames = {"crate diffuse.png", "crate normal.png"};
    ASSERT_TRUE(GltfRebuild::writeGltfRebuild(document.input(), (folder / "m.gltf").string(), false, 1));
    const json root = json::parse(TestSupport::readBytes(folder / "m.gltf"));
    EXPECT_EQ(root["images"][0]["uri"], "crate%20diffuse.png");
    EXPECT_EQ(root["images"][1]["uri"], "crate%20normal.png");
    EXPECT_TRUE(std::filesystem::exists(folder / "crate normal.png"));
    expectLoadsBack(folder / "m.gltf", document.model);

    // Plans the texture files without writing them; the normal-map texture is planned with the
    // NormalMap kind.
    const auto files = GltfRebuild::planGltfTextureFiles(document.input(), "stem", ExportSize::Native);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].textureKind, EngineImport::TextureKind::NormalMap);
    document.settings.templatedFileNames.clear();
    // With the templates cleared, names fall back to the stem plus the texture index.
    const auto plain = GltfRebuild::planGltfTextureFiles(document.input(), "stem", ExportSize::Native);
    EXPECT_EQ(plain[0].fileName, "stem_tex0.png");
    EXPECT_EQ(plain[1].fileName, "stem_tex1.png");
}

TEST(GltfRebuild, RefusesWhatCannotBeWritten) {
    TestSupport::TempFolder folder;
    Document good;
    WriterFixtures::texturedQuad(good);
    // Scales 0, 3 and 16 are refused for a document that writes fine at scale 1.
    for (int scale : {0, 3, 16})
        EXPECT_FALSE(GltfRebuild::writeGltfRebuild(good.input(), (folder / "m.glb").string(), true, scale)) << scale;
    Document empty;
    EXPECT_FALSE(GltfRebuild::writeGltfRebuild(empty.input(), (folder / "m.glb").string(), true, 1));
    Document huge;
    huge.model.meshes.push_back(WriterFixtures::quad());
    huge.addTexture(0, MapSlot::Albedo, TestImages::solid(4096, 1, {}), TestImages::solid(4096, 1, {}));
    // Refused because of the width at that scale, as the comment gives.
    EXPECT_FALSE(GltfRebuild::writeGltfRebuild(huge.input(), (folder / "m.glb").string(), true, 8));  // 32768 wide
    // None of the refusals left a file in the folder.
    EXPECT_TRUE(folder.entries().empty());
    // A refusal wrote nothing, so it never reads as a full disk, even right
    // after a write that met one.
    {
        // The fault lasts only until the end of this block.
        const TestSupport::FailingWrites fullDisk(SafeFileFaults::Step::Write);
        EXPECT_EQ(GltfRebuild::writeGltfRebuild(good.input(), (folder / "m.glb").string(), true, 1).failure,
                  WriteFailure::DiskFull);
    }
    // The empty document's refusal reports Other even right after a write that met a full disk.
    EXPECT_EQ(GltfRebuild::writeGltfRebuild(empty.input(), (folder / "m.glb").string(), true, 1).failure,
              WriteFailure::Other);
}

// Whichever file of the rebuild fails, the result carries that write's cause.
TEST(GltfRebuild, AFailedFileGivesItsCause) {
    struct Case {
        const char* path;         // the output
        const char* failingFile;  // a part of the name of the one file whose write fails
    };
    // The failing write is in turn the GLB, the text glTF, its bin, the texture PNG and the Unity
    // .meta side file.
    const Case cases[] = {{"m.glb", "m.glb"}, {"m.gltf", "m.gltf"}, {"m.gltf", "m.bin"},
                          {"m.gltf", "crate_tex0.png"}, {"m.gltf", ".meta"}};
    for (const Case& c : cases) {
        for (SafeFileFaults::Step step : {SafeFileFaults::Step::Write, SafeFileFaults::Step::Replace}) {
            SCOPED_TRACE(std::string(c.path) + " failing at " + c.failingFile + " step " + std::to_string(int(step)));
            TestSupport::TempFolder folder;
            Document document;
            WriterFixtures::texturedQuad(document);
            document.settings.exportProfile = EngineLayoutId::Unity;
            const TestSupport::FailingWrites fault(step, c.failingFile);
            const bool binary = std::string(c.path).ends_with(".glb");
            EXPECT_EQ(GltfRebuild::writeGltfRebuild(document.input(), (folder / c.path).string(), binary, 1).failure,
                      step == SafeFileFaults::Step::Write ? WriteFailure::DiskFull : WriteFailure::Other);
            // The output named by the case does not exist after any of these failures.
            EXPECT_FALSE(std::filesystem::exists(folder / c.path));
        }
    }
}

TEST(GltfRebuild, ColourSpaceHelpers) {
    // 0.04045 lies on the linear segment, so it is divided by 12.92; 0 and 1 map to themselves.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {1.0f, 1.0f}};
    for (const auto& [in, expected] : cases) EXPECT_FLOAT_EQ(GltfRebuild::srgbToLinear(in), expected) << in;
    // Every backslash becomes a forward slash, including a trailing one.
    EXPECT_EQ(GltfRebuild::toForwardSlashes("a\\b/c\\"), "a/b/c/");
}

// A texture the rebuild could not make says why, as the OBJ bundle does; a
// text glTF names the texture file, a GLB (which holds its textures) none.
TEST(GltfRebuild, ATextureThatCannotBeMadeGivesItsCause) {
    struct Case {
        const char* path;
        int width;           // of the base colour texture, 4 high
        int scale;
        size_t bufferLimit;  // bytes a pixel buffer may have; 0: no limit
        WriteFailure failure;
        const char* message;
    };
    const char* tooLarge = "The export is too large. Lower Export Scale.";
    const char* noMemory = "Not enough memory to export that image. Close other programs and try again.";
    // 2100 px at scale 8 is 16800 px wide, which is too large. 32 x 4 at scale 2 is 64 x 8 x 4 =
    // 2048 bytes, over the 1024-byte buffer limit, which is out of memory. A text glTF prefixes
    // the message with the texture file's name.
    const Case cases[] = {
        {"m.glb", 2100, 8, 0, WriteFailure::TooLarge, tooLarge},
        {"m.gltf", 2100, 8, 0, WriteFailure::TooLarge, "crate_tex0.png: The export is too large. Lower Export Scale."},
        {"m.glb", 32, 2, 1024, WriteFailure::OutOfMemory, noMemory},
        {"m.gltf", 32, 2, 1024, WriteFailure::OutOfMemory,
         "crate_tex0.png: Not enough memory to export that image. Close other programs and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.message);
        TestSupport::TempFolder folder;
        Document document;
        document.model.meshes.push_back(WriterFixtures::quad());
        document.model.materials.push_back(WriterFixtures::material({200, 40, 40, 255}));
        document.addTexture(0, MapSlot::Albedo, TestImages::solid(c.width, 4, {}), TestImages::solid(c.width, 4, {}));
        const bool binary = std::string(c.path).ends_with(".glb");
        // The limit lasts for this case only; 0 means no limit.
        const ProcessState::Scoped<size_t> limit(&ProcessState::TestHooks::pixelBufferLimit, c.bufferLimit);
        const WriteResult written =
            GltfRebuild::writeGltfRebuild(document.input(), (folder / c.path).string(), binary, c.scale);
        EXPECT_EQ(written.failure, c.failure);
        // In these cases the text comes from the failure itself, so the fallback text given here
        // does not appear.
        EXPECT_EQ(namedWriteFailureText(written, "Could not export the GLTF or GLB file."), c.message);
        // No failure leaves any file in the folder.
        EXPECT_TRUE(folder.entries().empty());
    }
}

}  // namespace
