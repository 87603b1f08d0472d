/*
 * Tests how a model finds the files beside it: findTextureFile's name search, resolveModelPath's
 * plain join, refusal of paths and links that leave the model folder, the MTL texture-name parser,
 * the deferred image list's ids, progress and cancel flag, and the OBJ map step that turns MTL
 * maps into deferred images and lists missing names. Each fixture puts the model in a "model"
 * subfolder of a TempFolder, so files in the outer folder stand outside the model's reach.
 */
#include "models/companion_files.h"
#include "models/deferred_images.h"
#include "models/model_load.h"
#include "models/model_paths.h"
#include "models/obj_material_maps.h"
#include "model_fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ModelFixtures::writeFile;
using TestSupport::TempFolder;

namespace {

TEST(ModelPaths, FindTextureFileTable) {
    TempFolder outer;
    const auto folder = outer / "model";
    writeFile(folder / "textures/wood.png", "x");
    writeFile(folder / "beside.png", "x");
    writeFile(folder / "Textures/metal.png", "x");
    writeFile(outer / "secret.png", "x");
    const std::string f = folder.string();
    struct Case {
        std::string reference;
        std::string found;  // relative to the model folder; "" for none
    };
    // A reference is still found through backslashes, a leading "..", a drive path or a folder
    // that does not exist, with case ignored, and a bare name is found in a subfolder; a reference
    // leading outside, by ".." alone or an absolute path, finds nothing.
    const std::vector<Case> cases = {
        {"..\\Textures\\Wood.PNG", "textures/wood.png"},
        {"C:\\Work\\Old\\BESIDE.png", "beside.png"},
        {"no/such/folder/beside.png", "beside.png"},
        {"metal.png", "Textures/metal.png"},
        {"textures/wood.png", "textures/wood.png"},
        {"../secret.png", ""},                   // outside: never read directly
        {(outer / "secret.png").string(), ""},  // absolute: likewise
        {"missing.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // Expected "" means no file; otherwise the result is the model folder, a slash and the
        // path found.
        EXPECT_EQ(Models::findTextureFile(f, c.reference), c.found.empty() ? "" : f + "/" + c.found);
    }
}

// A link inside the model's folder that leads out of it is not followed,
// whichever way the model names the file: a texture, a texture folder, a
// material library.
TEST(ModelPaths, LinksThatLeadOutOfTheFolderAreNotFollowed) {
    TempFolder outer;
    const fs::path folder = outer / "model";
    // Files outside are coloured 9, 9, 9 and the file inside 1, 2, 3, so a texture from outside
    // could be told apart.
    writeFile(outer / "secret.png", ModelFixtures::solidPng(2, 2, Color{9, 9, 9, 255}));
    writeFile(outer / "shared/wood.png", ModelFixtures::solidPng(2, 2, Color{9, 9, 9, 255}));
    writeFile(outer / "secret.mtl", "newmtl Secret\nmap_Kd inside.png\n");
    writeFile(folder / "inside.png", ModelFixtures::solidPng(2, 2, Color{1, 2, 3, 255}));
    // Relative and absolute links out, a link that stays inside, a linked folder and a linked
    // library cover each way a model can name a file.
    fs::create_symlink("../secret.png", folder / "out.png");
    fs::create_symlink(outer / "secret.png", folder / "absolute.png");
    fs::create_symlink("inside.png", folder / "in.png");
    fs::create_symlink(outer / "shared", folder / "textures");
    fs::create_symlink("../secret.mtl", folder / "lib.mtl");
    const std::string f = folder.string();
    struct Case {
        std::string reference;
        std::string found;     // by findTextureFile, relative to the model folder; "" for none
        std::string resolved;  // by resolveModelPath, likewise
    };
    const std::vector<Case> cases = {
        {"out.png", "", ""},
        {"OUT.PNG", "", "OUT.PNG"},  // names nothing as written; the name search passes the link over
        {"absolute.png", "", ""},
        {"in.png", "in.png", "in.png"},
        {"wood.png", "", "wood.png"},  // only in the linked "textures" folder
        {"textures/wood.png", "", ""},
        {"lib.mtl", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(Models::findTextureFile(f, c.reference), c.found.empty() ? "" : f + "/" + c.found);
        EXPECT_EQ(Models::resolveModelPath(f, c.reference), c.resolved.empty() ? "" : f + "/" + c.resolved);
    }

    // A model whose material library leads out, and one whose texture does.
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nusemtl Oak\nf 1/1 2/1 3/1\n";
    writeFile(folder / "a.obj", "mtllib lib.mtl\n" + tri);
    writeFile(folder / "b.mtl", "newmtl Oak\nmap_Kd out.png\n");
    writeFile(folder / "b.obj", "mtllib b.mtl\n" + tri);
    // a.obj leads out through its library link and b.obj through a texture link; each should
    // report just that name as missing.
    for (const auto& [model, missing] : {std::pair{"a.obj", "lib.mtl"}, std::pair{"b.obj", "out.png"}}) {
        SCOPED_TRACE(model);
        const std::string path = (folder / model).string();
        Models::DeferredImageList list;
        Models::Model loaded = Models::loadModelFile(path, list);
        const Models::ModelImportInfo info = ObjMaterialMaps::loadObjMaterialMaps(loaded, path, list);
        EXPECT_EQ(info.missingTextures, std::vector<std::string>{missing});
        // list.loaded counts images added, so 0 shows that no outside picture was decoded.
        EXPECT_EQ(list.loaded, 0);
        // The companion-file check names the same file as the load.
        EXPECT_EQ(Companions::missingCompanionFile(path), missing);
    }
}

TEST(ModelPaths, FolderAndResolve) {
    // A bare file name has the folder ".".
    EXPECT_EQ(Models::modelDirectory("model.obj"), ".");
    EXPECT_EQ(Models::modelDirectory("/a/b/model.obj"), "/a/b");
    EXPECT_EQ(Models::resolveModelPath("/a", "t/x.png"), "/a/t/x.png");
    // A ".." that stays inside the folder is kept as written in the join.
    EXPECT_EQ(Models::resolveModelPath("/a", "t/../x.png"), "/a/t/../x.png");
    EXPECT_EQ(Models::resolveModelPath("/a", "../x.png"), "");
    // Backslashes count as separators here: t, then "..", then ".." again climbs above /a, so the
    // path is refused.
    EXPECT_EQ(Models::resolveModelPath("/a", "t\\..\\..\\x.png"), "");
    EXPECT_EQ(Models::resolveModelPath("/a", "/etc/passwd"), "");
    EXPECT_EQ(Models::resolveModelPath("/a", ""), "");
}

TEST(ObjMaterialMaps, TextureFileNameSkipsOptions) {
    // Option flags are skipped with their numeric arguments, whatever the case, and -s takes one
    // or three numbers. The rest, spaces included, is the name, and a trailing carriage return is
    // dropped; options alone yield "".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" -s 1 1 1 -bm 0.5 My Texture.png", "My Texture.png"},
        {" -s 1 wood.png", "wood.png"},
        {" -mm 0 1 a.png", "a.png"},
        {" -BM 1", ""},
        {" plain.png\r", "plain.png"},
    };
    for (const auto& [rest, name] : cases) EXPECT_EQ(ObjMaterialMaps::mtlTextureFileName(rest), name) << rest;
}

TEST(DeferredImages, PlaceholdersAndProgress) {
    // Starting at -1 shows whether a call wrote progress at all.
    std::atomic<float> progress{-1.0f};
    Models::DeferredImageList list;
    list.progress = &progress;
    list.total = 4;
    // An empty image gets id 0 and counts toward neither progress nor loaded: six adds below give
    // loaded 5.
    EXPECT_EQ(list.add(OwnedImage{}), 0u);
    EXPECT_EQ(progress.load(), -1.0f);
    auto image = [] { return ImageOps::generateColor(2, 2, Color{1, 2, 3, 255}); };
    // Real images get ids from 0x7F000000 upward, and progress is loaded / total, here 1 / 4 =
    // 0.25.
    EXPECT_EQ(list.add(image()), 0x7F000000u);
    EXPECT_FLOAT_EQ(progress.load(), 0.25f);
    EXPECT_EQ(list.add(image()), 0x7F000001u);
    for (int i = 0; i < 3; ++i) list.add(image());
    // Five images against a total of 4 read 1.0, not 1.25.
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(list.loaded, 5);
    // take hands an image out once; a second take of the same id gives an empty image.
    EXPECT_EQ(list.take(0x7F000001u).width(), 2);
    EXPECT_TRUE(list.take(0x7F000001u).empty());
}

TEST(DeferredImages, CancelledLoadReadsNoImage) {
    TempFolder folder;
    writeFile(folder / "wood.png", ModelFixtures::solidPng(2, 2, Color{5, 6, 7, 255}));
    writeFile(folder / "m.mtl", "newmtl A\nmap_Kd wood.png\nmap_Ks WOOD.PNG\n");
    writeFile(folder / "m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl A\nf 1 2 3\n");
    // With cancel set, loadImage returns 0, and neither the OBJ loader nor the map step adds an
    // image, not even for the two map lines.
    std::atomic<bool> cancel{true};
    Models::DeferredImageList list;
    list.cancelFlag = &cancel;
    EXPECT_EQ(list.loadImage((folder / "wood.png").string()), 0u);
    Models::Model model = Models::loadModelFile((folder / "m.obj").string(), list);
    ObjMaterialMaps::loadObjMaterialMaps(model, (folder / "m.obj").string(), list);
    EXPECT_TRUE(list.images.empty());
    cancel = false;
    // Clearing the flag lets the same call decode the file, and it gets the first placeholder id.
    EXPECT_EQ(list.loadImage((folder / "wood.png").string()), 0x7F000000u);
}

TEST(ObjMaterialMaps, FindsMapsByNameAndMergesAlpha) {
    TempFolder folder;
    writeFile(folder / "Textures/Wood.PNG", ModelFixtures::solidPng(2, 2, Color{200, 100, 50, 255}));
    writeFile(folder / "maps/mask.png", ModelFixtures::pngBytes(1, 1, {Color{60, 60, 60, 255}}));
    writeFile(folder / "maps/bump.png", ModelFixtures::solidPng(2, 2, Color{128, 128, 255, 255}));
    // Oak names its diffuse by a Windows path under an upper-case keyword, a mask with -clamp, a
    // bump with -bm and a missing specular. Steel names the same missing file, and Extra is used
    // by no face.
    writeFile(folder / "m.mtl",
              "newmtl Oak\nMAP_KD C:\\art\\wood.png\nmap_d -clamp on mask.png\nbump -bm 0.5 bump.png\n"
              "map_Ks gone.png\nnewmtl Steel\nmap_Kd gone.png\nnewmtl Extra\nmap_Kd wood.png\n");
    writeFile(folder / "m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl Oak\nf 1 2 3\nusemtl Steel\nf 1 2 3\n");
    Models::DeferredImageList list;
    Models::Model model = Models::loadModelFile((folder / "m.obj").string(), list);
    ASSERT_EQ(model.materials.size(), 3u);
    const Models::ModelImportInfo info = ObjMaterialMaps::loadObjMaterialMaps(model, (folder / "m.obj").string(), list);
    // Names follow MTL order and include Extra, which no face uses.
    EXPECT_EQ(info.materialNames, (std::vector<std::string>{"Oak", "Steel", "Extra"}));
    // "gone.png" is listed once although two materials name it.
    EXPECT_EQ(info.missingTextures, (std::vector<std::string>{"gone.png"}));
    EXPECT_FALSE(info.fromGltf);
    const Models::Material& oak = model.materials[0];
    ASSERT_TRUE(Models::isPlaceholderId(oak.maps[0].texture));
    ASSERT_TRUE(Models::isPlaceholderId(oak.maps[2].texture));
    const OwnedImage& merged = list.images[oak.maps[0].texture - Models::firstPlaceholderId];
    ASSERT_EQ(merged.width(), 2);
    const auto* pixels = static_cast<const uint8_t*>(merged.image.data);
    // Every pixel keeps wood's red of 200, and its alpha comes from the mask's grey of 60.
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(pixels[p * 4], 200);
        EXPECT_EQ(pixels[p * 4 + 3], 60);  // the 1x1 mask stretched over every pixel
    }
}

TEST(ObjMaterialMaps, MissingLibraryIsListed) {
    TempFolder folder;
    // Neither library exists, yet only lost.mtl, without its folder, is reported.
    writeFile(folder / "m.obj", "mtllib sub\\lost.mtl\nmtllib other.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    Models::DeferredImageList list;
    Models::Model model = Models::loadModelFile((folder / "m.obj").string(), list);
    const Models::ModelImportInfo info = ObjMaterialMaps::loadObjMaterialMaps(model, (folder / "m.obj").string(), list);
    EXPECT_EQ(info.missingTextures, (std::vector<std::string>{"lost.mtl"}));
    EXPECT_TRUE(info.materialNames.empty());
}

TEST(ModelLoad, DispatchByLowerCaseExtension) {
    TempFolder folder;
    // The upper-case .OBJ still loads as OBJ, while .txt loads no meshes.
    writeFile(folder / "M.OBJ", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    writeFile(folder / "m.txt", "v 0 0 0\n");
    Models::DeferredImageList list;
    const Models::Model obj = Models::loadModelFile((folder / "M.OBJ").string(), list);
    EXPECT_TRUE(Models::hasVertexData(obj));
    const Models::Model other = Models::loadModelFile((folder / "m.txt").string(), list);
    EXPECT_TRUE(other.meshes.empty());
    // The unknown extension yields one default material: the default texture in slot 0 and white
    // in slot 1.
    ASSERT_EQ(other.materials.size(), 1u);
    EXPECT_EQ(other.materials[0].maps[0].texture, Models::defaultTextureId);
    EXPECT_EQ(other.materials[0].maps[1].color, (Color{255, 255, 255, 255}));
}

}  // namespace
