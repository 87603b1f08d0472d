/*
 * Tests that rewriting a source glTF or GLB with edited texture maps keeps everything else in the
 * file as it was. The Source helper builds a one-quad source file, and documentFor and addTexture
 * build the loaded document that describes the edits. rewrite runs
 * GltfRewrite::rewriteGltfWithTextures and, only on success, reads the written file back into an
 * Output so the tests can inspect its JSON and decode its images. expectLoadsLikeSource checks the
 * output against the validator and compares a reload with the source. The tests cover these areas:
 * which textures are kept or replaced, texture splitting and image sharing, buffer cutting,
 * channel packing, image copies in the text output, failure reporting, and malformed input.
 */
#include "export/gltf_rewrite_writer.h"

#include <gtest/gtest.h>

#include "export/source_gltf_reader.h"
#include "gltf_validator.h"
#include "io/png_encoder.h"
#include "model_writer_fixtures.h"
#include "models/model_fixtures.h"
#include "models/model_load.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using WriterFixtures::Document;

// Three opaque colours that differ from each other, so that imageColor can tell apart the source
// image, a replaced image and a shared one.
const Color Red{200, 30, 30, 255};
const Color Blue{30, 30, 200, 255};
const Color Green{30, 200, 30, 255};

// A source model: one quad drawn with material 0, PNG textures in the
// buffer, and whatever materials the test adds.
struct Source {
    // Collects images, textures and materials until finish adds the mesh, node and scene that tie
    // them together.
    ModelFixtures::GltfBuilder builder;

    // Each call embeds one more solid PNG and returns the texture index that materials refer to;
    // the side sets both width and height.
    int addPng(Color color, int side = 4, const std::string& name = "") {
        return builder.addPngTexture(ModelFixtures::solidPng(side, side, color), name);
    }
    int addMaterial(const json& material) { return builder.addMaterial(material); }
    // Builds a minimal textureInfo object such as {"index": 2} for use inside a material.
    static json ref(int texture) { return {{"index", texture}}; }

    // Draws the quad with material 0 only if some material was added before this point, and with
    // -1 otherwise. Both write methods call this method, so all materials must be added before
    // writing. The POSITION accessor gets min and max because the validator expects bounds on
    // positions.
    void finish() {
        json primitive = ModelFixtures::quadPrimitive(builder, 1, builder.root.contains("materials") ? 0 : -1);
        json& position = builder.root["accessors"][primitive["attributes"]["POSITION"].get<int>()];
        position["min"] = {0, 0, 0};
        position["max"] = {1, 1, 0};
        builder.addNode({{"mesh", builder.addMesh(json::array({primitive}))}});
        builder.root["scene"] = 0;
        builder.root["scenes"] = json::array({{{"nodes", {0}}}});
    }
    void writeGlb(const std::filesystem::path& path) {
        finish();
        ModelFixtures::writeFile(path, builder.glb());
    }
    void writeGltf(const std::filesystem::path& path) {
        finish();
        // Names the side file after the output's stem, so m.gltf gets m.bin, and the .gltf text
        // points to it by that relative name.
        const std::string bin = path.stem().string() + ".bin";
        ModelFixtures::writeFile(path.parent_path() / bin, builder.binBytes());
        ModelFixtures::writeFile(path, builder.gltf(bin));
    }
};

// The document of a source of `materials` glTF materials.
Document documentFor(const std::filesystem::path& source, size_t materials) {
    Document document;
    document.model.materials.resize(materials + 1);
    document.model.meshes.push_back(WriterFixtures::quad());
    // The writer reopens the file at sourcePath, so each test must write the source file before it
    // calls rewrite.
    document.settings.sourcePath = source.string();
    document.settings.fromGltf = true;
    return document;
}

// A texture of glTF material `material` whose source is the file's image.
TextureEntry& addTexture(Document& document, int material, MapSlot map, Color source, Color result, int side = 4) {
    return document.addTexture(material + 1, map, TestImages::solid(side, side, source),
                               TestImages::solid(side, side, result));
}

struct Output {
    bool ok = false;
    std::string error;
    std::vector<std::string> notCopied;
    // This member is filled only when the rewrite succeeds. On failure it stays
    // default-constructed.
    SourceGltf::GltfSourceDocument read;  // the written file read back
    ordered_json& root() { return read.root; }

    std::vector<uint8_t> imageBytes(int image) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(SourceGltf::readImageBytes(read, read.root["images"][image], bytes)) << image;
        return bytes;
    }
    // Returns the image's first pixel as a Color, which is enough because every fixture image is a
    // single solid colour. It returns a default Color when decoding fails.
    Color imageColor(int image) {
        const OwnedImage decoded = SourceGltf::decodeImageBytes(imageBytes(image));
        if (decoded.empty()) return {};
        return *static_cast<const Color*>(decoded.image.data);
    }
};

Output rewrite(const Document& document, const std::filesystem::path& out, GltfExportOptions options = {}) {
    Output result;
    // The error string and the list of images that were not copied are passed by pointer, so a
    // test can read both after a failure as well as after a success.
    result.ok = bool(GltfRewrite::rewriteGltfWithTextures(document.input(), out.string(), options, &result.error,
                                                          &result.notCopied));
    // The output is read back only after success, so a failed run never reads a stale file from an
    // earlier case.
    if (result.ok) EXPECT_TRUE(SourceGltf::readGltfSource(out.string(), result.read)) << out;
    return result;
}

// The output passes the validator and loads back like the source.
void expectLoadsLikeSource(const std::filesystem::path& source, const std::filesystem::path& out,
                           bool sameImageCount = true) {
    // Validates the output, then reloads the source and the output with the model loader. It
    // asserts equal mesh counts before indexing meshes, then compares material counts and the
    // texture coordinates of each mesh.
    GltfValidator::expectValid(out);
    Models::DeferredImageList a, b;
    const Models::Model before = Models::loadModelFile(source.string(), a);
    const Models::Model after = Models::loadModelFile(out.string(), b);
    ASSERT_EQ(after.meshes.size(), before.meshes.size()) << out;
    EXPECT_EQ(after.materials.size(), before.materials.size()) << out;
    for (size_t i = 0; i < before.meshes.size(); ++i)
        EXPECT_EQ(std::vector<float>(after.meshes[i].texcoords.begin(), after.meshes[i].texcoords.end()),
                  std::vector<float>(before.meshes[i].texcoords.begin(), before.meshes[i].texcoords.end()))
            << out;
    // A caller turns this check off when the rewrite adds an image the source did not have.
    if (sameImageCount) EXPECT_EQ(b.images.size(), a.images.size()) << out;
}

TEST(GltfRewrite, KeepsMemberOrderExtensionsAndAnimations) {
    TestSupport::TempFolder folder;
    // The exact PNG bytes are kept so the test can later prove that the copy written beside the
    // output is identical to the original.
    const std::string png = [] {
        const auto bytes = ModelFixtures::solidPng(4, 4, Red);
        return std::string(bytes.begin(), bytes.end());
    }();
    ModelFixtures::writeFile(folder / "red.png", png);
    // Members out of byte order, an unknown extension and an animation the
    // loaded model cannot hold.
    const std::string text = R"({
 "scene": 0, "asset": {"version": "2.0", "generator": "hand"},
 "extensionsUsed": ["VENDOR_thing"], "extensions": {"VENDOR_thing": {"z": 1, "a": 2}},
 "materials": [{"pbrMetallicRoughness": {"roughnessFactor": 0.5, "baseColorTexture": {"index": 0, "texCoord": 0}},
                "name": "Paint", "extensions": {"VENDOR_thing": {"texture": {"index": 0}}}}],
 "textures": [{"source": 0}], "images": [{"uri": "red.png"}],
 "nodes": [{"name": "Mover"}], "scenes": [{"nodes": [0]}],
 "buffers": [{"byteLength": 32, "uri": "data:application/octet-stream;base64,AAAAAAAAgD8AAAAAAAAAAAAAAAAAAAAAAACAPwAAAAA="}],
 "bufferViews": [{"buffer": 0, "byteLength": 8}, {"buffer": 0, "byteOffset": 8, "byteLength": 24}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
               {"bufferView": 1, "componentType": 5126, "count": 2, "type": "VEC3"}],
 "animations": [{"name": "Wave", "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}],
                 "samplers": [{"input": 0, "output": 1}]}]
})";
    // The source is a text glTF with an external PNG, a base64 buffer, an unknown vendor extension
    // and an animation.
    ModelFixtures::writeFile(folder / "m.gltf", text);
    Document document = documentFor(folder / "m.gltf", 1);
    addTexture(document, 0, MapSlot::Albedo, Red, Blue);
    GltfExportOptions options;
    options.binary = false;
    // Text output writes to a subfolder, so the kept external image must be copied there rather
    // than referenced in place.
    Output out = rewrite(document, folder / "out/m.gltf", options);
    ASSERT_TRUE(out.ok) << out.error;
    std::vector<std::string> keys;
    for (const auto& item : out.root().items()) keys.push_back(item.key());
    // The source's members keep their order, and samplers appears last because only the nearest
    // sampler of the replaced texture creates that array.
    EXPECT_EQ(keys, (std::vector<std::string>{"scene", "asset", "extensionsUsed", "extensions", "materials", "textures",
                                              "images", "nodes", "scenes", "buffers", "bufferViews", "accessors",
                                              "animations", "samplers"}));
    // The inline data buffer moves into a side file named after the output, and its byte length
    // stays 32.
    EXPECT_EQ(out.root()["buffers"].dump(), R"([{"byteLength":32,"uri":"m.bin"}])");
    // The extension's keys stay in the order z then a, so the object is not sorted.
    EXPECT_EQ(out.root()["extensions"].dump(), R"({"VENDOR_thing":{"z":1,"a":2}})");
    EXPECT_EQ(out.root()["animations"][0]["name"], "Wave");
    const ordered_json& material = out.root()["materials"][0];
    EXPECT_EQ(material.begin().key(), "pbrMetallicRoughness");
    // The extension's reference keeps the file's image; the base colour
    // reference gets a copy of the texture with the new image.
    EXPECT_EQ(material["extensions"]["VENDOR_thing"]["texture"]["index"], 0);
    EXPECT_EQ(material["pbrMetallicRoughness"]["baseColorTexture"].dump(), R"({"index":1,"texCoord":0})");
    EXPECT_EQ(out.root()["textures"][1]["source"], 1);
    EXPECT_EQ(out.imageColor(0), Red);
    EXPECT_EQ(out.imageColor(1), Blue);
    EXPECT_EQ(out.root()["images"][0]["uri"], "red.png");  // the kept image, copied beside the output
    EXPECT_EQ(TestSupport::readBytes(folder / "out/red.png"), png);
    // The new image is named from the output stem and its image index: image 1 of m.gltf becomes
    // m_image1.png.
    EXPECT_EQ(out.root()["images"][1]["uri"], "m_image1.png");
    GltfValidator::expectValid(folder / "out/m.gltf");
}

TEST(GltfRewrite, UnchangedTexturesStayByteIdentical) {
    TestSupport::TempFolder folder;
    Source source;
    const int red = source.addPng(Red);
    const int blue = source.addPng(Blue);
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(red)}}},
                        {"normalTexture", Source::ref(blue)}});
    // The GLB holds a red albedo texture at image 0 and a blue normal texture at image 1. Their
    // bytes are read back as a baseline to show that kept images are not re-encoded.
    source.writeGlb(folder / "m.glb");
    SourceGltf::GltfSourceDocument original;
    ASSERT_TRUE(SourceGltf::readGltfSource((folder / "m.glb").string(), original));
    std::vector<uint8_t> originalRed, originalBlue;
    ASSERT_TRUE(SourceGltf::readImageBytes(original, original.root["images"][0], originalRed));
    ASSERT_TRUE(SourceGltf::readImageBytes(original, original.root["images"][1], originalBlue));

    struct Case {
        const char* name;
        Color albedoResult;
        int scale;
        bool edited;
        bool albedoKept;
    };
    // The albedo texture is kept only in the first case. Any change in pixels, any scale other
    // than 1, or any recorded source edit makes the writer replace it, even when the result pixels
    // equal the file's pixels.
    const Case cases[] = {
        {"same pixels at scale 1", Red, 1, false, true},
        {"other pixels", Green, 1, false, false},
        {"same pixels at scale 2", Red, 2, false, false},
        {"same pixels after a source edit", Red, 1, true, false},
    };
    for (const Case& c : cases) {
        Document document = documentFor(folder / "m.glb", 1);
        TextureEntry& albedo = addTexture(document, 0, MapSlot::Albedo, Red, c.albedoResult);
        // An empty SourceEdit is enough, because only the presence of a source edit is tested
        // here.
        if (c.edited) albedo.sourceEdits.push_back(SourceEdit{});
        addTexture(document, 0, MapSlot::Normal, Blue, Blue);
        GltfExportOptions options;
        options.scale = c.scale;
        Output out = rewrite(document, folder / "out.glb", options);
        ASSERT_TRUE(out.ok) << c.name << out.error;
        EXPECT_EQ(out.root()["images"].size(), 2u) << c.name;
        EXPECT_EQ(out.root()["textures"].size(), 2u) << c.name;
        // A replaced texture gets a nearest sampler; a kept one stays as the
        // file holds it, image bytes and all.
        EXPECT_EQ(out.root()["textures"][0].contains("sampler"), !c.albedoKept) << c.name;
        if (c.albedoKept) EXPECT_EQ(out.imageBytes(0), originalRed) << c.name;
        EXPECT_EQ(out.imageColor(0), c.albedoResult) << c.name;
        // The normal map's result is always the file's blue, so it is replaced only when the scale
        // changes its size.
        const bool normalKept = c.scale == 1;
        EXPECT_EQ(out.root()["textures"][1].contains("sampler"), !normalKept) << c.name;
        if (normalKept) EXPECT_EQ(out.imageBytes(1), originalBlue) << c.name;
        const OwnedImage written = SourceGltf::decodeImageBytes(out.imageBytes(0));
        // The texture is written at its scaled size: side 4 becomes 8 at scale 2. In the kept case
        // it stays 4.
        EXPECT_EQ(written.width(), 4 * c.scale) << c.name;
        // The replacement sampler holds only the two filter members. When nothing is replaced, no
        // samplers array is written.
        if (!c.albedoKept)
            EXPECT_EQ(out.root()["samplers"][0].dump(), R"({"magFilter":9728,"minFilter":9728})") << c.name;
        else
            EXPECT_FALSE(out.root().contains("samplers")) << c.name;
        expectLoadsLikeSource(folder / "m.glb", folder / "out.glb");
    }
}

TEST(GltfRewrite, SharedTextureIsSplitAndIdenticalOutputsShareAnImage) {
    TestSupport::TempFolder folder;
    Source source;
    // One named texture with a clamping sampler is shared by materials 0 and 1, and a second
    // texture serves material 2.
    const int shared = source.addPng(Red, 4, "shared");
    source.builder.root["textures"][shared]["name"] = "Shared";
    source.builder.root["textures"][shared]["sampler"] = 0;
    source.builder.root["samplers"] = json::array({{{"wrapS", 33071}}});
    const int other = source.addPng(Blue);
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(shared)}}}});
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(shared)}}}});
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(other)}}}});
    source.writeGlb(folder / "m.glb");

    // Material 0 changes, material 1 keeps the file's image, material 2
    // ends up with the same pixels as material 0.
    Document document = documentFor(folder / "m.glb", 3);
    addTexture(document, 0, MapSlot::Albedo, Red, Green);
    addTexture(document, 1, MapSlot::Albedo, Red, Red);
    addTexture(document, 2, MapSlot::Albedo, Blue, Green);
    Output out = rewrite(document, folder / "out.glb");
    ASSERT_TRUE(out.ok) << out.error;
    const ordered_json& textures = out.root()["textures"];
    // Only one texture is added: the copy for material 0. Material 2's texture keeps its index and
    // gets new pixels.
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(out.root()["materials"][1]["pbrMetallicRoughness"]["baseColorTexture"]["index"], shared);
    EXPECT_EQ(textures[shared]["name"], "Shared");
    EXPECT_EQ(textures[shared]["sampler"], 0);
    EXPECT_EQ(out.imageColor(0), Red);
    // The copy has no name, and a copy of the shared sampler set to nearest.
    EXPECT_EQ(out.root()["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"], 2);
    EXPECT_FALSE(textures[2].contains("name"));
    const int sampler = textures[2]["sampler"];
    EXPECT_EQ(out.root()["samplers"][0].dump(), R"({"wrapS":33071})");
    // The copy's sampler is a new entry that starts from the shared sampler's members and adds the
    // filters. Sampler 0 stays as it was for the untouched material.
    EXPECT_EQ(out.root()["samplers"][sampler].dump(), R"({"wrapS":33071,"magFilter":9728,"minFilter":9728})");
    // One new image serves both green materials.
    EXPECT_EQ(textures[2]["source"], textures[other]["source"]);
    // Both green results point to one image, and the count stays at two, so the identical pixels
    // are written once and no third image is added.
    EXPECT_EQ(out.root()["images"].size(), 2u);
    EXPECT_EQ(out.imageColor(textures[2]["source"].get<int>()), Green);
    expectLoadsLikeSource(folder / "m.glb", folder / "out.glb");
}

TEST(GltfRewrite, UnlitIsListedOnce) {
    struct Case {
        const char* name;
        // A null value in this field means the source has no extensionsUsed list at all.
        json extensionsUsed;  // null: the source has none
        bool withMaterial;
        json expected;        // null: no extensionsUsed written
    };
    // The unlit extension is added once: a new list when there is none, no duplicate when it is
    // already there, and at the end of an existing list. A file with no materials gets neither a
    // list nor a materials array.
    const Case cases[] = {
        {"gains the list", nullptr, true, {"KHR_materials_unlit"}},
        {"already listed", {"KHR_materials_unlit", "X"}, true, {"KHR_materials_unlit", "X"}},
        {"appended", {"X"}, true, {"X", "KHR_materials_unlit"}},
        {"no materials", nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        TestSupport::TempFolder folder;
        Source source;
        // A material extension the source declares is kept beside unlit.
        const bool declaresX = c.extensionsUsed.is_array() && c.extensionsUsed.back() == "X";
        if (c.withMaterial)
            source.addMaterial(declaresX ? json{{"name", "M"}, {"extensions", {{"X", json::object()}}}}
                                         : json{{"name", "M"}});
        if (!c.extensionsUsed.is_null()) source.builder.root["extensionsUsed"] = c.extensionsUsed;
        source.writeGlb(folder / "m.glb");
        Document document = documentFor(folder / "m.glb", c.withMaterial ? 1 : 0);
        GltfExportOptions options;
        options.unlit = true;
        Output out = rewrite(document, folder / "out.glb", options);
        ASSERT_TRUE(out.ok) << c.name << out.error;
        if (c.expected.is_null()) {
            EXPECT_FALSE(out.root().contains("extensionsUsed")) << c.name;
            EXPECT_FALSE(out.root().contains("materials")) << c.name;
        } else {
            // The list is parsed into a plain json value so the comparison follows the expected
            // order without depending on ordered_json's type.
            EXPECT_EQ(json::parse(out.root()["extensionsUsed"].dump()), c.expected) << c.name;
            EXPECT_EQ(out.root()["materials"][0]["extensions"].dump(),
                      declaresX ? R"({"X":{},"KHR_materials_unlit":{}})" : R"({"KHR_materials_unlit":{}})")
                << c.name;
        }
        GltfValidator::expectValid(folder / "out.glb");
    }
}

TEST(GltfRewrite, FailuresWriteNoOutputFile) {
    TestSupport::TempFolder folder;
    Source source;
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(source.addPng(Red))}}}});
    source.writeGlb(folder / "m.glb");
    // This file sits one folder above the inner sources, so the ../ references in the next two
    // sources point outside their own folder.
    ModelFixtures::writeFile(folder / "secret.key", std::string("secret"));
    ModelFixtures::writeFile(folder / "inner/outside.gltf",
                             std::string(R"({"asset":{"version":"2.0"},"images":[{"uri":"../secret.key"}]})"));
    ModelFixtures::writeFile(folder / "inner/buffer.gltf",
                             std::string(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":6,"uri":"../secret.key"}]})"));
    struct Case {
        const char* name;
        std::string sourcePath;
        size_t materials;
        const char* error;
    };
    // The first case gives a document with two glTF materials for a file that has one, and the
    // writer reports the mismatch. The .obj and missing paths both fail as unreadable. References
    // that use ../ fail and name the offending URI.
    const Case cases[] = {
        {"material count changed", (folder / "m.glb").string(), 2,
         "The source file no longer matches the loaded model."},
        {"source is no glTF", (folder / "m.obj").string(), 1, "The source file could not be read."},
        {"source is missing", (folder / "none.glb").string(), 1, "The source file could not be read."},
        {"image outside the folder", (folder / "inner/outside.gltf").string(), 0,
         "The source file names an image outside its folder: ../secret.key"},
        {"buffer outside the folder", (folder / "inner/buffer.gltf").string(), 0,
         "The source file names a buffer outside its folder: ../secret.key"},
    };
    for (const Case& c : cases) {
        Document document = documentFor(c.sourcePath, c.materials);
        addTexture(document, 0, MapSlot::Albedo, Red, Blue);
        const Output out = rewrite(document, folder / "out/o.glb");
        EXPECT_FALSE(out.ok) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
        // Every failure leaves no output file, including the out folder that would have held it.
        EXPECT_FALSE(std::filesystem::exists(folder / "out/o.glb")) << c.name;
    }
    // Text output of the outside image: nothing copied anywhere either.
    Document document = documentFor(folder / "inner/outside.gltf", 0);
    GltfExportOptions text;
    text.binary = false;
    EXPECT_FALSE(rewrite(document, folder / "out/o.gltf", text).ok);
    EXPECT_FALSE(std::filesystem::exists(folder / "out/secret.key"));
}

// The output's own write names a full disk; a refused rename keeps the
// folder advice; a refusal before writing is never a full disk.
TEST(GltfRewrite, AFailedWriteGivesItsCause) {
    TestSupport::TempFolder folder;
    Source source;
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(source.addPng(Red))}}}});
    source.writeGlb(folder / "m.glb");
    Document document = documentFor((folder / "m.glb").string(), 1);
    addTexture(document, 0, MapSlot::Albedo, Red, Blue);
    struct Case {
        // FailingWrites makes the named step fail for a file called o.glb for as long as the
        // object exists. The step can be the write of the data or the final replace.
        SafeFileFaults::Step step;
        WriteFailure failure;
        const char* error;
    };
    const Case cases[] = {
        {SafeFileFaults::Step::Write, WriteFailure::DiskFull, "The file could not be written: the disk is full."},
        {SafeFileFaults::Step::Replace, WriteFailure::Other, "The file could not be written. Check the folder."},
    };
    for (const Case& c : cases) {
        const TestSupport::FailingWrites fault(c.step, "o.glb");
        std::string error;
        // The result's failure kind tells a full disk apart from other causes, and the message
        // matches that kind.
        EXPECT_EQ(GltfRewrite::rewriteGltfWithTextures(document.input(), (folder / "o.glb").string(), {}, &error,
                                                       nullptr)
                      .failure,
                  c.failure);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(std::filesystem::exists(folder / "o.glb"));
    }
    Document missing = documentFor((folder / "none.glb").string(), 1);
    // A source that cannot be read is classed as Other, even though nothing was written. A null
    // error pointer and a null notCopied pointer are both accepted.
    EXPECT_EQ(GltfRewrite::rewriteGltfWithTextures(missing.input(), (folder / "o.glb").string(), {}, nullptr, nullptr)
                  .failure,
              WriteFailure::Other);
}

// An image that is a link leading out of the source's folder is neither
// embedded nor copied; the rewrite says so as for an image it cannot read.
TEST(GltfRewrite, ImageLinksOutOfTheSourceFolderAreNotFollowed) {
    TestSupport::TempFolder folder;
    ModelFixtures::writeFile(folder / "secret.png", ModelFixtures::solidPng(2, 2, Red));
    ModelFixtures::writeFile(folder / "inner/m.gltf",
                             std::string(R"({"asset":{"version":"2.0"},"images":[{"uri":"link.png"}]})"));
    // The link sits inside the source folder, but its target is one level up, outside that folder.
    std::filesystem::create_symlink(folder / "secret.png", folder / "inner/link.png");
    // Both output forms are tried. Binary output would embed the image, and text output would copy
    // it beside o.gltf.
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        GltfExportOptions options;
        options.binary = binary;
        const std::filesystem::path out = folder / (binary ? "o.glb" : "o.gltf");
        Output written = rewrite(documentFor(folder / "inner/m.gltf", 0), out, options);
        ASSERT_TRUE(written.ok) << written.error;
        // The writer still succeeds: the image keeps its URI reference and is reported as not
        // copied, just like an image it cannot read.
        EXPECT_EQ(written.notCopied, std::vector<std::string>{"link.png"});
        EXPECT_FALSE(written.root()["images"][0].contains("bufferView"));
        EXPECT_FALSE(std::filesystem::exists(folder / "link.png"));
    }
}

TEST(GltfRewrite, ExternalImagesAreEmbeddedOnlyUnderTheirTrueType) {
    TestSupport::TempFolder folder;
    // These bytes are written under a .png name to test that the type is found from the content,
    // not from the file extension.
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
    ModelFixtures::writeFile(folder / "photo.png", jpeg);  // a JPEG under a PNG name
    ModelFixtures::writeFile(folder / "picture.png", std::string("BM not really a png"));
    ModelFixtures::writeFile(folder / "real.png", ModelFixtures::solidPng(2, 2, Red));
    const std::string text = R"({"asset":{"version":"2.0"},"images":[{"uri":"photo.png"},{"uri":"picture.png"},)"
                             R"({"uri":"real.png"},{"uri":"missing.png"},{"uri":"data:text/plain;base64,AQID"}]})";
    ModelFixtures::writeFile(folder / "m.gltf", text);
    Document document = documentFor(folder / "m.gltf", 0);
    Output out = rewrite(document, folder / "out.glb");
    ASSERT_TRUE(out.ok) << out.error;
    const ordered_json& images = out.root()["images"];
    // The embedded JPEG gets the MIME type found from its bytes, not from its .png file name.
    EXPECT_EQ(images[0]["mimeType"], "image/jpeg");
    EXPECT_FALSE(images[0].contains("uri"));
    EXPECT_EQ(out.imageBytes(0), jpeg);
    // Neither a PNG nor a JPEG: kept as a reference, never labelled falsely.
    EXPECT_EQ(images[1].dump(), R"({"uri":"picture.png"})");
    EXPECT_EQ(images[2]["mimeType"], "image/png");
    EXPECT_EQ(images[3].dump(), R"({"uri":"missing.png"})");
    // The data URI is left as it is and is not reported as not copied, because it names no
    // external file.
    EXPECT_EQ(images[4]["uri"], "data:text/plain;base64,AQID");
    // Unreadable images are reported in image order; the JPEG and the real PNG are embedded and
    // not listed.
    EXPECT_EQ(out.notCopied, (std::vector<std::string>{"picture.png", "missing.png"}));
    // Not validated: the source itself names a missing file and a file of
    // no image type, which the output keeps naming.
}

TEST(GltfRewrite, ReplacedEmbeddedImageIsCutFromItsBuffer) {
    TestSupport::TempFolder folder;
    Source source;
    // A 64 x 64 noise PNG makes a view of several 16-byte blocks.
    TestImage noise = TestImages::noise(64, 64, 3);
    const std::vector<uint8_t> big = encodePngRgba(noise.image);
    const int texture = source.builder.addPngTexture(big);
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(texture)}}}});
    source.writeGlb(folder / "m.glb");
    // This is the source buffer's size before the cut, read from the builder after writing.
    const size_t sourceBin = source.builder.bin.size();
    const int imageView = source.builder.root["images"][0]["bufferView"];

    for (const bool binary : {true, false}) {
        Document document = documentFor(folder / "m.glb", 1);
        // Here the document's source image is the noise itself, a clone rather than a solid
        // colour, so it matches the file and the green result counts as a change.
        document.addTexture(1, MapSlot::Albedo, noise.clone(), TestImages::solid(64, 64, Green));
        GltfExportOptions options;
        options.binary = binary;
        const auto path = folder / (binary ? "out.glb" : "out.gltf");
        Output out = rewrite(document, path, options);
        ASSERT_TRUE(out.ok) << out.error;
        // The view index is reused for the new PNG, also for text output.
        EXPECT_EQ(out.root()["images"][0]["bufferView"], imageView) << binary;
        EXPECT_FALSE(out.root()["images"][0].contains("uri")) << binary;
        EXPECT_EQ(out.imageColor(0), Green) << binary;
        const size_t cut = big.size() / 16 * 16;
        const std::vector<uint8_t> green = encodePngRgba(TestImages::solid(64, 64, Green).image);
        // The old view's size is rounded down to 16-byte blocks and cut, then the rest and the new
        // PNG are each padded to a multiple of 4. For example, a 1200-byte buffer, a 1000-byte PNG
        // and a 150-byte green PNG give 1200 - 992 = 208, plus 152, so 360 bytes in total.
        const size_t expected = (sourceBin - cut + 3) / 4 * 4 + (green.size() + 3) / 4 * 4;
        EXPECT_EQ(out.read.buffers[0].size(), expected) << binary;
        expectLoadsLikeSource(folder / "m.glb", path);
    }
}

TEST(GltfRewrite, ImageViewOverlappingAnAccessorIsNotCut) {
    TestSupport::TempFolder folder;
    Source source;
    const std::vector<uint8_t> png = ModelFixtures::solidPng(8, 8, Red);
    const int texture = source.builder.addPngTexture(png);
    const int view = source.builder.root["images"][0]["bufferView"];
    // An accessor reads the same bytes as the image.
    source.builder.addAccessor(view, 5121, png.size(), "SCALAR");
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(texture)}}}});
    source.writeGlb(folder / "m.glb");
    Document document = documentFor(folder / "m.glb", 1);
    addTexture(document, 0, MapSlot::Albedo, Red, Blue, 8);
    Output out = rewrite(document, folder / "out.glb");
    ASSERT_TRUE(out.ok) << out.error;
    const int newView = out.root()["images"][0]["bufferView"];
    // The writer cannot cut a view that an accessor also reads, so the new PNG goes into a new
    // view.
    EXPECT_NE(newView, view);  // the accessor keeps its view and bytes
    std::vector<uint8_t> kept;
    const ordered_json oldImage = {{"bufferView", view}};
    // A hand-built image entry reads the old view, to prove its bytes are still the original PNG.
    ASSERT_TRUE(SourceGltf::readImageBytes(out.read, oldImage, kept));
    EXPECT_EQ(kept, png);
    EXPECT_EQ(out.imageColor(0), Blue);
    GltfValidator::expectValid(folder / "out.glb");
}

TEST(GltfRewrite, MetallicRoughnessIsPackedFromTheChangedMaps) {
    TestSupport::TempFolder folder;
    Source source;
    // One 2 x 2 texture serves both the metallic-roughness slot and the occlusion slot. Its
    // channels are R 10, G 20 and B 30.
    const int mr = source.addPng(Color{10, 20, 30, 255}, 2);
    source.addMaterial({{"pbrMetallicRoughness", {{"metallicRoughnessTexture", Source::ref(mr)}}},
                        {"occlusionTexture", Source::ref(mr)}});
    source.writeGlb(folder / "m.glb");
    struct Case {
        const char* name;
        bool roughness, metallic, occlusion;
        Color expected;
    };
    // Only the changed maps replace their channels: roughness goes to green, metallic to blue and
    // occlusion to red. For example, with roughness only, {10, 20, 30} becomes {10, 111, 30}.
    const Case cases[] = {
        {"roughness only", true, false, false, {10, 111, 30, 255}},
        {"metallic only", false, true, false, {10, 20, 122, 255}},
        {"roughness and occlusion", true, false, true, {133, 111, 30, 255}},
    };
    for (const Case& c : cases) {
        Document document = documentFor(folder / "m.glb", 1);
        // Each result holds its value in red only, and the writer moves that value into the packed
        // texture's channel for the map. The source colour is left default because the file's
        // image is not compared here.
        if (c.roughness) addTexture(document, 0, MapSlot::Roughness, {}, {111, 0, 0, 255}, 4);
        if (c.metallic) addTexture(document, 0, MapSlot::Metalness, {}, {122, 0, 0, 255}, 4);
        if (c.occlusion) addTexture(document, 0, MapSlot::Occlusion, {}, {133, 0, 0, 255}, 4);
        Output out = rewrite(document, folder / "out.glb");
        ASSERT_TRUE(out.ok) << c.name << out.error;
        const ordered_json& material = out.root()["materials"][0];
        const int texture = material["pbrMetallicRoughness"]["metallicRoughnessTexture"]["index"];
        const int image = out.root()["textures"][texture]["source"];
        EXPECT_EQ(out.imageColor(image), c.expected) << c.name;
        const OwnedImage packed = SourceGltf::decodeImageBytes(out.imageBytes(image));
        // The packed image takes the 4-pixel size of the processed maps, not the file's 2-pixel
        // size.
        EXPECT_EQ(packed.width(), 4) << c.name;  // the processed map's size
        expectLoadsLikeSource(folder / "m.glb", folder / "out.glb");
    }
}

TEST(GltfRewrite, AssignedBaseColourGainsATexture) {
    TestSupport::TempFolder folder;
    Source source;
    source.addMaterial({{"name", "Plain"}});
    source.writeGlb(folder / "m.glb");
    Document document = documentFor(folder / "m.glb", 1);
    TextureEntry& assigned = addTexture(document, 0, MapSlot::Albedo, Green, Green);
    // A material with no base colour texture gets one because a map was assigned from a file path.
    assigned.assignedPath = "/somewhere/green.png";
    Output out = rewrite(document, folder / "out.glb");
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.root()["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
    // The new texture always gets a sampler, which is sampler 0 here because the source had none.
    EXPECT_EQ(out.root()["textures"][0].dump(), R"({"source":0,"sampler":0})");
    EXPECT_EQ(out.imageColor(0), Green);
    // The image count check is off because the output gains an image that the source did not have.
    expectLoadsLikeSource(folder / "m.glb", folder / "out.glb", false);
}

TEST(GltfRewrite, TextOutputOfAGlbKeepsEmbeddedImagesAndCopiesFiles) {
    TestSupport::TempFolder folder;
    ModelFixtures::writeFile(folder / "src/wood.png", ModelFixtures::solidPng(2, 2, Red));
    ModelFixtures::writeFile(folder / "src/tex/wood.png", ModelFixtures::solidPng(2, 2, Blue));
    Source source;
    const int embedded = source.addPng(Green);
    // Two different files share the name wood.png, and a third reference uses ./ to reach the
    // first file again.
    const int wood = source.builder.addUriTexture("wood.png");
    const int wood2 = source.builder.addUriTexture("tex/wood.png");
    const int again = source.builder.addUriTexture("./wood.png");
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(embedded)}}},
                        {"normalTexture", Source::ref(wood)},
                        {"occlusionTexture", Source::ref(wood2)},
                        {"emissiveTexture", Source::ref(again)}});
    source.writeGlb(folder / "src/m.glb");
    Document document = documentFor(folder / "src/m.glb", 1);
    // This profile places copied images under Assets/Textures and writes a .meta file beside each
    // image.
    document.settings.exportProfile = EngineLayoutId::Unity;
    GltfExportOptions options;
    options.binary = false;
    Output out = rewrite(document, folder / "out/scene.gltf", options);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_TRUE(out.notCopied.empty());
    const ordered_json& images = out.root()["images"];
    // Text output of a GLB keeps the embedded image in the new side file and references it through
    // a buffer view, so it still carries a MIME type and not a file name.
    EXPECT_EQ(images[0]["mimeType"], "image/png");  // still in the .bin
    EXPECT_EQ(out.imageColor(0), Green);
    EXPECT_EQ(out.root()["buffers"][0]["uri"], "scene.bin");
    EXPECT_EQ(images[1]["uri"], "Assets/Textures/wood.png");
    // The name clash between the two different wood.png files is solved by adding _2 to the second
    // copy.
    EXPECT_EQ(images[2]["uri"], "Assets/Textures/wood_2.png");
    // The ./wood.png reference points to the same file as wood.png, so it reuses that copy and
    // does not get a third name.
    EXPECT_EQ(images[3]["uri"], "Assets/Textures/wood.png");  // the same file, copied once
    EXPECT_EQ(out.imageColor(2), Blue);
    const std::string meta = TestSupport::readBytes(folder / "out/Assets/Textures/wood.png.meta");
    // The .meta file is checked only for a guid line, not for any particular value.
    EXPECT_NE(meta.find("guid: "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "out/Assets/Textures/wood_2.png.meta"));
    expectLoadsLikeSource(folder / "src/m.glb", folder / "out/scene.gltf");
}

TEST(GltfRewrite, TextOutputBesideTheSourceDoesNotCopyOntoItself) {
    TestSupport::TempFolder folder;
    ModelFixtures::writeFile(folder / "wood.png", ModelFixtures::solidPng(2, 2, Red));
    Source source;
    source.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", Source::ref(source.builder.addUriTexture("wood.png"))}}}});
    // This source is a text glTF whose image sits in the same folder as the output.
    source.writeGltf(folder / "m.gltf");
    Document document = documentFor(folder / "m.gltf", 1);
    // With this layout, the copy and its .import file go into a subfolder of the source folder.
    document.settings.exportProfile = EngineLayoutId::Godot;  // images go to art/textures
    GltfExportOptions options;
    options.binary = false;
    Output out = rewrite(document, folder / "m2.gltf", options);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.root()["images"][0]["uri"], "art/textures/wood.png");
    EXPECT_TRUE(std::filesystem::exists(folder / "art/textures/wood.png.import"));
    expectLoadsLikeSource(folder / "m.gltf", folder / "m2.gltf");

    // Custom layout into the source folder: the file is its own copy, and
    // still gets no import file (Custom has none).
    document.settings.exportProfile = EngineLayoutId::Custom;
    Output same = rewrite(document, folder / "m3.gltf", options);
    ASSERT_TRUE(same.ok) << same.error;
    // Copying into the source folder would put the file onto itself, so the URI stays wood.png and
    // the pixels remain the original red.
    EXPECT_EQ(same.root()["images"][0]["uri"], "wood.png");
    EXPECT_EQ(same.imageColor(0), Red);
    GltfValidator::expectValid(folder / "m3.gltf");
}

TEST(GltfRewrite, GlbWithoutBinaryDataHasNoBinChunk) {
    TestSupport::TempFolder folder;
    // The source has an empty buffers array, so there is no binary data to write.
    ModelFixtures::writeFile(folder / "m.gltf", std::string(R"({"asset":{"version":"2.0"},"buffers":[]})"));
    Document document = documentFor(folder / "m.gltf", 0);
    ASSERT_TRUE(rewrite(document, folder / "out.glb").ok);
    const auto glb = WriterFixtures::splitGlb(TestSupport::readBytes(folder / "out.glb"));
    ASSERT_TRUE(glb.ok);
    // The size is a 12-byte file header plus an 8-byte chunk header plus the JSON text, so no BIN
    // chunk follows.
    EXPECT_EQ(glb.total, 20 + glb.jsonText.size());
    EXPECT_TRUE(glb.bin.empty());
    // The empty buffers array is dropped from the output rather than kept as an empty list.
    EXPECT_EQ(json::parse(glb.jsonText), json::parse(R"({"asset":{"version":"2.0"}})"));
    GltfValidator::expectValid(folder / "out.glb");
}

TEST(GltfRewrite, MalformedMembersFailWithoutCrashing) {
    // Each case breaks the file's structure differently: a texture index of the wrong type, an
    // index past the end of the textures, an image or sampler index past the end, a texture that
    // is not an object, textures that are not an array, a view that names a missing buffer, or a
    // URI that is not a string.
    const char* cases[] = {
        R"({"materials":[{"normalTexture":{"index":"zero"}}]})",
        R"({"materials":[{"normalTexture":{"index":7}}],"textures":[]})",
        R"({"materials":[{"normalTexture":{"index":0}}],"textures":[{"source":9}]})",
        R"({"materials":[{"normalTexture":{"index":0}}],"textures":[{"sampler":4}]})",
        R"({"materials":[{"normalTexture":{"index":0}}],"textures":[5]})",
        R"({"materials":[{}],"textures":{}})",
        R"({"materials":[{}],"bufferViews":[{"buffer":3}]})",
        R"({"materials":[{}],"images":[{"uri":7}]})",
    };
    for (const char* text : cases) {
        TestSupport::TempFolder folder;
        ModelFixtures::writeFile(folder / "m.gltf", std::string(text));
        // Every case gives the one material a normal map edit, so the writer walks the bad members
        // instead of returning early.
        Document document = documentFor(folder / "m.gltf", 1);
        addTexture(document, 0, MapSlot::Normal, Red, Blue);
        const Output out = rewrite(document, folder / "out.glb");
        EXPECT_FALSE(out.ok) << text;
        // Each failure must still give a message, so the caller can show why the rewrite failed.
        EXPECT_FALSE(out.error.empty()) << text;
    }
}

}  // namespace
