/*
 * Tests that the FBX reader turns fixture scenes into model materials. They cover slot-to-material
 * mapping, diffuse colours, texture lookup confined to the model's folder, the folder-containment
 * helper, the document loading route, base64 checks on stored ASCII images and the failure
 * messages. Each case writes a scene's text into a fresh temporary folder and reads it back
 * through FbxLoader::loadFbxModel or ModelAsset::loadModelForDocument. The file's material always
 * comes first, and the reader's default material is appended after the file's materials. Table
 * tests wrap each case in SCOPED_TRACE so a failure names the case.
 */
#include "models/fbx_loader.h"
#include "models/fbx_material.h"
#include "models/fbx_scene.h"
#include "models/model_asset.h"
#include "fbx_fixtures.h"
#include "model_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;
using FbxFixtures::MeshNode;
using FbxFixtures::Texture;
using ModelFixtures::solidPng;
using ModelFixtures::writeFile;
using TestSupport::TempFolder;

namespace {

using Strings = std::vector<std::string>;

// Holds the four outputs of one loadFbxModel call, so a test can check the model, its import
// facts, the error text and the deferred images together.
struct LoadedMaterials {
    Models::Model model;
    Models::ModelImportInfo info;
    std::string error;
    Models::DeferredImageList images;
};

// Writes the scene's text to the file before loading, because the reader opens the path itself;
// info, error and images are filled through the references passed in.
LoadedMaterials load(const fs::path& file, const FbxFixtures::Scene& scene) {
    writeFile(file, scene.text());
    LoadedMaterials out;
    out.model = FbxLoader::loadFbxModel(file.string(), out.info, out.error, out.images);
    return out;
}

// A square of two triangles, the first in slot 0, the second in slot 1.
MeshNode twoSlotSquare(std::vector<int> nodeMaterials) {
    MeshNode node;
    node.name = "Square";
    node.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    node.polygons = {{0, 1, 2}, {0, 2, 3}};
    // Polygon 0 uses slot 0 and polygon 1 uses slot 1; node.materials then maps each slot to a
    // scene material, so {0} leaves slot 1 with no file material.
    node.polygonSlots = {0, 1};
    node.materials = std::move(nodeMaterials);
    return node;
}

// Only the name is set; properties and textures stay empty, so the reader sees a material with no
// colour or texture of its own.
FbxFixtures::Material named(const std::string& name) {
    FbxFixtures::Material material;
    material.name = name;
    return material;
}

TEST(FbxMaterials, MaterialSlotsTable) {
    struct Case {
        const char* name;
        std::vector<FbxFixtures::Material> materials;
        MeshNode node;
        std::vector<int> meshMaterials;
        // Worked case: with one file material Red and node materials {0}, slot 0 becomes model
        // material 0 (Red) and slot 1 takes the default appended at index 1, giving meshMaterial
        // {0, 1} and names {"Red", ""}.
        Strings names;  // one per model material, the default's last and empty
    };
    MeshNode plain = FbxFixtures::triangle();
    // "one material in two slots" shows both meshes sharing index 0 with a single default still
    // added after it; the last case expects a name that is not valid UTF-8 to come back re-encoded
    // as valid UTF-8.
    const std::vector<Case> cases = {
        {"two materials, two meshes", {named("Red"), named("Blue")}, twoSlotSquare({0, 1}), {0, 1}, {"Red", "Blue", ""}},
        {"slot the node leaves empty takes the default, last",
         {named("Red")}, twoSlotSquare({0}), {0, 1}, {"Red", ""}},
        {"no material at all", {}, plain, {0}, {""}},
        {"a file material named like the reader's own",
         {named("DefaultMaterial")}, twoSlotSquare({0}), {0, 1}, {"DefaultMaterial", ""}},
        {"one material in two slots", {named("Red")}, twoSlotSquare({0, 0}), {0, 0}, {"Red", ""}},
        {"invalid UTF-8 in a name", {named("Caf\xe9")}, twoSlotSquare({0}), {0, 1}, {"Caf\xc3\xa9", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FbxFixtures::Scene scene;
        scene.materials = c.materials;
        scene.nodes = {c.node};
        const LoadedMaterials loaded = load(folder / "m.fbx", scene);
        // ASSERT stops the case before the checks below index into empty vectors, and the stream
        // prints the reader's error text.
        ASSERT_FALSE(loaded.model.meshes.empty()) << loaded.error;
        EXPECT_EQ(loaded.model.meshMaterial, c.meshMaterials);
        EXPECT_EQ(loaded.info.materialNames, c.names);
        // The size must match before back() is used below, since a shorter list would leave the
        // default at another index.
        ASSERT_EQ(loaded.model.materials.size(), c.names.size());
        // Material factors are reported exactly when the file declared at least one material.
        EXPECT_EQ(loaded.info.hasMaterialFactors, !c.materials.empty());
        EXPECT_FALSE(loaded.info.fromGltf);
        // The default material: the default texture on a white map 0.
        const Models::Material& last = loaded.model.materials.back();
        // Even with no file materials the default material exists, using the default texture on a
        // white first map.
        EXPECT_EQ(last.maps[0].texture, Models::defaultTextureId);
        EXPECT_EQ(last.maps[0].color.r, 255);
    }
}

TEST(FbxMaterials, DiffuseColourTable) {
    struct Case {
        const char* name;
        Strings properties;
        Color colour;
    };
    // Worked numbers: 0.5 × 255 = 127.5 rounds to 128, 0.25 × 255 = 63.75 to 64 and 1.2 clamps to
    // 255; in the PBR case the base colour wins although listed second, giving 0.1 → 26, 0.2 → 51
    // and 0.3 → 77.
    const std::vector<Case> cases = {
        {"classic diffuse, over 1 clamped", {FbxFixtures::colorProperty("DiffuseColor", 0.5, 0.25, 1.2)}, {128, 64, 255, 255}},
        {"PBR base colour first",
         {FbxFixtures::colorProperty("DiffuseColor", 1, 0, 0), FbxFixtures::colorProperty("Maya|baseColor", 0.1, 0.2, 0.3)},
         {26, 51, 77, 255}},
        {"below 0 clamped", {FbxFixtures::colorProperty("DiffuseColor", -0.5, 0, 1)}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FbxFixtures::Scene scene;
        FbxFixtures::Material material = named("M");
        material.properties = c.properties;
        scene.materials = {material};
        MeshNode node = FbxFixtures::triangle();
        node.materials = {0};
        scene.nodes = {node};
        const LoadedMaterials loaded = load(folder / "m.fbx", scene);
        // Two materials are expected, the file's at index 0 and the default after it, so the
        // colour is read from index 0.
        ASSERT_EQ(loaded.model.materials.size(), 2u) << loaded.error;
        const Color got = loaded.model.materials[0].maps[0].color;
        EXPECT_EQ(got.r, c.colour.r);
        EXPECT_EQ(got.g, c.colour.g);
        EXPECT_EQ(got.b, c.colour.b);
        EXPECT_EQ(got.a, c.colour.a);
    }
}

// Builds a texture that refers to a file by name rather than holding its bytes, bound to the given
// material property.
Texture referencedTexture(const std::string& property, const std::string& relative) {
    Texture t;
    t.property = property;
    t.relativeName = relative;
    return t;
}

TEST(FbxMaterials, TexturesTable) {
    // Names may hold "{folder}" (the model's folder) or "{outer}" (its parent).
    struct Case {
        const char* name;
        std::vector<Texture> textures;
        std::map<std::string, int> files;  // relative to {outer}: PNG of that width
        std::map<int, int> slots;          // map slot: width of the image it holds
        Strings missing;
    };
    // The embedded texture has a name with no extension and a Windows-style file name, yet its
    // content is a 3-pixel-wide PNG, so slot 0 must report width 3.
    Texture embedded;
    embedded.relativeName = "emb";
    embedded.fileName = "C:\\art\\emb";
    embedded.embedded = true;
    embedded.content = solidPng(3, 1, Color{1, 2, 3, 255});
    // With no name at all, the undecodable embedded image is listed in missingTextures as
    // "embedded image".
    Texture broken;
    broken.embedded = true;
    broken.content = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
    // Each PNG's width identifies which file landed in which slot; in "the six maps" the widths
    // show albedo 0, metalness 1, normal 2, roughness 3, occlusion 4 and emission 5, and
    // "gone.png" and "sub\gone.png" reduce to one missing entry.
    const std::vector<Case> cases = {
        {"beside the model", {referencedTexture("DiffuseColor", "wood.png")}, {{"model/wood.png", 2}}, {{0, 2}}, {}},
        {"backslashes and another case, found in textures",
         {referencedTexture("DiffuseColor", "C:\\art\\Wood.PNG")}, {{"model/textures/wood.png", 3}}, {{0, 3}}, {}},
        {"absolute name deep inside the model folder",
         {referencedTexture("DiffuseColor", "{folder}/deep/er/wood.png")}, {{"model/deep/er/wood.png", 4}}, {{0, 4}}, {}},
        {"absolute name outside the model folder is never opened",
         {referencedTexture("DiffuseColor", "{outer}/secret.png")}, {{"secret.png", 5}}, {}, {"secret.png"}},
        {"relative name climbing out", {referencedTexture("DiffuseColor", "../secret.png")}, {{"secret.png", 5}}, {},
         {"secret.png"}},
        {"absolute name through a link that leaves the folder",
         {referencedTexture("DiffuseColor", "{folder}/link/deep.png")}, {{"elsewhere/deep.png", 6}}, {}, {"deep.png"}},
        {"embedded without extension decodes as PNG", {embedded}, {}, {{0, 3}}, {}},
        {"embedded that cannot be decoded and has no name", {broken}, {}, {}, {"embedded image"}},
        {"the same missing file listed once",
         {referencedTexture("DiffuseColor", "gone.png"), referencedTexture("NormalMap", "sub\\gone.png")}, {}, {}, {"gone.png"}},
        {"PBR base colour texture before the classic one",
         {referencedTexture("DiffuseColor", "a.png"), referencedTexture("Maya|baseColor", "b.png")},
         {{"model/a.png", 2}, {"model/b.png", 5}}, {{0, 5}}, {}},
        {"the six maps",
         {referencedTexture("NormalMap", "n.png"), referencedTexture("EmissiveColor", "e.png"),
          referencedTexture("Maya|diffuseRoughness", "r.png"), referencedTexture("Maya|metalness", "m.png"),
          referencedTexture("Maya|TEX_ao_map", "o.png"), referencedTexture("DiffuseColor", "d.png")},
         {{"model/n.png", 2}, {"model/e.png", 5}, {"model/r.png", 3}, {"model/m.png", 1}, {"model/o.png", 4},
          {"model/d.png", 6}},
         {{0, 6}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Layout per case: outer/model holds m.fbx, and model/link is a directory link to
        // outer/elsewhere, so a name through the link resolves outside the model folder.
        TempFolder outer;
        const fs::path folder = outer / "model";
        fs::create_directories(folder);
        fs::create_directories(outer / "elsewhere");
        fs::create_directory_symlink(outer / "elsewhere", folder / "link");
        // Every fixture file is a PNG one pixel tall whose width is the number in the case table.
        for (const auto& [file, width] : c.files) writeFile(outer / file, solidPng(width, 1, Color{9, 9, 9, 255}));
        FbxFixtures::Material material = named("M");
        // The texture is copied by value so the substitution below leaves the case table
        // unchanged; only the first occurrence of each key is replaced.
        for (Texture texture : c.textures) {
            for (auto [key, value] : {std::pair<std::string, std::string>{"{folder}", folder.string()},
                                      std::pair<std::string, std::string>{"{outer}", outer.path().string()}}) {
                const size_t at = texture.relativeName.find(key);
                if (at != std::string::npos) texture.relativeName.replace(at, key.size(), value);
            }
            material.textures.push_back(texture);
        }
        FbxFixtures::Scene scene;
        scene.materials = {material};
        MeshNode node = FbxFixtures::triangle();
        node.materials = {0};
        scene.nodes = {node};
        const LoadedMaterials loaded = load(folder / "m.fbx", scene);
        ASSERT_EQ(loaded.model.materials.size(), 2u) << loaded.error;
        std::map<int, int> slots;
        // Only slots holding placeholder ids refer to decoded images; the id minus
        // firstPlaceholderId indexes loaded.images.images.
        for (int slot = 0; slot < mapSlotCount; ++slot) {
            const TextureId texture = loaded.model.materials[0].maps[size_t(slot)].texture;
            if (!Models::isPlaceholderId(texture)) continue;
            const OwnedImage& image = loaded.images.images[texture - Models::firstPlaceholderId];
            slots[slot] = image.width();
        }
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(loaded.info.missingTextures, c.missing);
        // Exactly one image per filled slot proves that refused or missing files add no image to
        // the list.
        EXPECT_EQ(loaded.images.images.size(), c.slots.size());
        // Without an albedo image, map 0 falls back to the default texture rather than keeping a
        // placeholder.
        if (c.slots.count(0) == 0) EXPECT_EQ(loaded.model.materials[0].maps[0].texture, Models::defaultTextureId);
    }
}

// absoluteFileInsideFolder returns a non-empty result only for an absolute reference to an
// existing regular file under the folder; "model-twin" checks that a sibling sharing the folder's
// name as a prefix is refused.
TEST(FbxMaterials, AbsoluteFileInsideFolderTable) {
    TempFolder outer;
    const fs::path folder = outer / "model";
    fs::create_directories(folder / "a");
    fs::create_directories(outer / "model-twin");
    // The files only need to exist, so their content is a single byte rather than an image.
    writeFile(folder / "a" / "in.png", "x");
    writeFile(outer / "model-twin" / "twin.png", "x");
    writeFile(outer / "out.png", "x");
    struct Case {
        const char* name;
        std::string reference;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"inside", (folder / "a" / "in.png").string(), true},
        {"inside through ..", (folder / "a" / ".." / "a" / "in.png").string(), true},
        {"out through ..", (folder / ".." / "out.png").string(), false},
        {"a folder whose name starts the same", (outer / "model-twin" / "twin.png").string(), false},
        {"relative", "a/in.png", false},
        {"a folder, not a file", (folder / "a").string(), false},
        {"does not exist", (folder / "a" / "none.png").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty result means the reference was refused.
        EXPECT_EQ(FbxMaterial::absoluteFileInsideFolder(folder.string(), c.reference).empty(), !c.taken);
    }
}

TEST(FbxDocument, LoadsThroughTheDocumentRoad) {
    TempFolder folder;
    writeFile(folder / "wood.png", solidPng(2, 2, Color{200, 100, 50, 255}));
    FbxFixtures::Scene scene;
    FbxFixtures::Material material = named("Wood");
    material.textures = {referencedTexture("DiffuseColor", "wood.png"), referencedTexture("NormalMap", "missing.png")};
    scene.materials = {material};
    MeshNode node = FbxFixtures::cube();
    node.materials = {0};
    // The cube uses file material 0 and the triangle has none, so the document model gives
    // meshMaterial {0, 1}, where 1 is the default.
    scene.nodes = {node, FbxFixtures::triangle()};
    // The upper-case extension checks that the FBX reader is still chosen.
    writeFile(folder / "Model.FBX", scene.text());
    std::atomic<float> progress{0};
    const ModelAsset::LoadedModel loaded =
        ModelAsset::loadModelForDocument((folder / "Model.FBX").string(), nullptr, &progress);
    ASSERT_EQ(loaded.error, "");
    ASSERT_EQ(loaded.model.meshes.size(), 2u);
    EXPECT_EQ(loaded.model.meshMaterial, (std::vector<int>{0, 1}));
    EXPECT_EQ(loaded.importInfo.meshNodeCount, 2);
    EXPECT_EQ(loaded.importInfo.missingTextures, Strings{"missing.png"});
    EXPECT_EQ(ModelAsset::materialName(loaded.importInfo, 0), "Wood");
    // The default material has no name, so materialName falls back to "Material " plus its index.
    EXPECT_EQ(ModelAsset::materialName(loaded.importInfo, 1), "Material 1");
    // Only wood.png decodes into an image; the missing normal map is reported in missingTextures
    // and contributes nothing here.
    ASSERT_EQ(loaded.images.size(), 1u);
    EXPECT_EQ(loaded.images[0].material, 0);
    EXPECT_EQ(loaded.images[0].slot, MapSlot::Albedo);
    EXPECT_EQ(loaded.images[0].image.width(), 2);
    // The placeholder has been swapped out of the material.
    EXPECT_EQ(loaded.model.materials[0].maps[0].texture, 0u);
}

TEST(FbxScene, StoredImageTextTable) {
    struct Case {
        const char* name;
        std::string text;
        bool sound;
    };
    // The Content key is looked for anywhere except inside a quoted string or after a ';' comment;
    // each string's text must come in whole groups of four, with at most two '=' and only at its
    // end ("AAAAA" has five characters and "A===" three pads), and only a newline and a key or '}'
    // may follow.
    const std::vector<Case> cases = {
        {"base64", "\t\tContent: \"iVBO+/w=\"\n", true},
        {"split over strings", "Content: , \"iVBO\",\n \"AAA=\"\n", true},
        {"no content", "Video: 1, \"Video::V\", \"Clip\" {\n}\n", true},
        {"a character outside base64", "\t\tContent: \"iVB!\"\n", false},
        {"in the second string", "Content: \"AAAA\", \"A AA\"\n", false},
        {"not whole groups of four", "Content: \"AAAAA\"\n", false},
        {"'=' before the end", "Content: \"AA=A\"\n", false},
        {"three '='", "Content: \"A===\"\n", false},
        {"empty string", "Content: \"\"\n", false},
        {"two '=' at the end", "Content: \"AA==\"\n", true},
        {"quote not closed", "Content: \"AAAA\n", false},
        {"inside a string", "P: \"x Content: \", \"a b\"\n", true},
        {"in a comment", "; Content: \"a b\"\n", true},
        {"after other bytes on its line", "\t\xff\x02\tContent: \"A;AA\"\n", false},
        {"next key follows", "Content: \"AAAA\"\n\tNext: 1\n", true},
        {"closing bracket follows", "Content: \"AAAA\"\n}\n", true},
        {"a bare word after the string", "Content: \"AAAA\"\nI}\n", false},
        {"a bare word at the end", "Content: \"AAAA\" x", false},
        {"binary form is not looked at", std::string("Kaydara FBX Binary  \0Content: \"!\"", 34), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FbxScene::asciiContentIsBase64(c.text), c.sound);
    }
}

TEST(FbxDocument, FailuresTable) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: the file is not written
        std::string reason;  // after the path; empty: the reader's own, not checked
    };
    // The node's polygons are two-vertex edges, so the file has geometry but no triangle.
    FbxFixtures::Scene lines;
    MeshNode edge;
    edge.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    edge.polygons = {{0, 1}, {1, 2}};
    lines.nodes = {edge};
    FbxFixtures::Scene empty;
    FbxFixtures::Scene stored;
    Texture image;
    image.relativeName = "i.png";
    image.embedded = true;
    image.content = solidPng(2, 2, Color{1, 2, 3, 255});
    FbxFixtures::Material material = named("M");
    material.textures = {image};
    stored.materials = {material};
    MeshNode node = FbxFixtures::triangle();
    node.materials = {0};
    stored.nodes = {node};
    // The stored scene's text carries the PNG as base64 after a Content key; find must succeed or
    // the insertion offset is meaningless.
    std::string damaged = stored.text();
    // The marker `Content: "` is 10 characters, so +20 puts '!' ten characters into the base64
    // text.
    damaged.insert(damaged.find("Content: \"") + 20, "!");
    // An empty expected reason accepts any non-empty reason from the parser, whose wording the
    // test does not fix.
    const std::vector<Case> cases = {
        {"not FBX at all", "solid cube\nendsolid\n", ""},
        {"a binary header with nothing after it", std::string("Kaydara FBX Binary  \0\x1a\0", 23), ""},
        {"only lines", lines.text(), "The file has no triangle meshes."},
        {"no geometry", empty.text(), "The file has no triangle meshes."},
        // The reader would free this image twice.
        {"a stored image that is not base64", damaged, "An image stored in the file is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = (folder / "bad.fbx").string();
        writeFile(path, c.bytes);
        TestSupport::LogCapture log;
        const ModelAsset::LoadedModel loaded = ModelAsset::loadModelForDocument(path, nullptr, nullptr);
        // Each error starts with a fixed header, the path and a blank line; the remainder is the
        // reason compared below.
        const std::string head = "Quorvel could not read the FBX file:\n" + path + "\n\n";
        ASSERT_EQ(loaded.error.substr(0, head.size()), head);
        const std::string reason = loaded.error.substr(head.size());
        if (c.reason.empty()) EXPECT_FALSE(reason.empty());
        else EXPECT_EQ(reason, c.reason);
        // A failed load leaves no meshes, no images and no material names.
        EXPECT_TRUE(loaded.model.meshes.empty());
        EXPECT_TRUE(loaded.images.empty());
        EXPECT_TRUE(loaded.importInfo.materialNames.empty());
        // The same error text is also written to the log as a warning.
        EXPECT_TRUE(log.contains("WARNING: " + loaded.error));
    }
}

}  // namespace
