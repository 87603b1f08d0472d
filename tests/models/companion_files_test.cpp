/*
 * Tests how a model's companion files are found and how a located file is copied in.
 * missingCompanionFile reads a glTF's buffers and then its images, or an OBJ's mtllib and that
 * library's map_Kd lines, and returns the first file it cannot read, named as the model writes it,
 * or an empty string. cachedMissingCompanionFile keeps that answer for each generation.
 * copyTextureBesideModel copies a chosen file to where the loader would read a reference, after
 * running an optional image check. computeTexelDensity sums world and UV areas per material.
 */
#include "models/companion_files.h"
#include "models/texel_density.h"
#include "model_fixtures.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using nlohmann::json;
using ModelFixtures::writeFile;
using TestSupport::readBytes;
using TestSupport::TempFolder;

namespace {

TEST(Companions, MissingFileTable) {
    struct Case {
        const char* name;
        std::string file;  // model file name
        std::string text;
        std::vector<std::string> present;  // a name ending in '/' is a folder
        std::string missing;
        // The default library has a map_Kd line with leading spaces and -s options, then a
        // lower-case map_kd line; the cases with t.png present show the map_kd line is never
        // reported.
        std::string mtl = "newmtl A\n  map_Kd -s 1 1 1 t.png\nmap_kd lower.png\n";  // the text of m.mtl
    };
    const json twoImages = {{"buffers", {{{"uri", "m.bin"}}}}, {"images", {{{"uri", "a.png"}}, {{"uri", "b%20c.png"}}}}};
    const json encodedBuffer = {{"buffers", {{{"uri", "m%20x.bin"}}}}};
    // The model sits in outer/model, so "../up.png" exists yet lies outside and is still missing.
    // Buffers are checked before images, so with neither present m.bin is named. A capital DATA:
    // prefix counts as a file, damaged JSON or a .glb reports nothing, and an mtllib after 1000
    // blank lines is not looked for.
    const std::vector<Case> cases = {
        {"missing image after present buffer", "m.gltf", twoImages.dump(), {"m.bin", "a.png"}, "b%20c.png"},
        {"missing buffer first", "m.gltf", twoImages.dump(), {}, "m.bin"},
        {"data URIs only", "m.gltf", json{{"images", {{{"uri", "data:image/png;base64,AA"}}}}}.dump(), {}, ""},
        {"capital data prefix is a file", "m.gltf", json{{"images", {{{"uri", "DATA:x"}}}}}.dump(), {}, "DATA:x"},
        {"outside the folder", "m.gltf", json{{"images", {{{"uri", "../up.png"}}}}}.dump(), {"../up.png"}, "../up.png"},
        {"damaged JSON", "m.gltf", "{", {}, ""},
        {"GLB never", "m.glb", "x", {}, ""},
        {"OBJ library missing", "m.obj", "mtllib m.mtl\n", {}, "m.mtl"},
        {"OBJ diffuse missing", "m.obj", "mtllib m.mtl\n", {"m.mtl"}, "-s 1 1 1 t.png"},
        {"OBJ library after line 1000", "m.obj", std::string(1000, '\n') + "mtllib m.mtl\n", {}, ""},
        // Found as the loader finds them: not missing.
        {"OBJ diffuse behind options", "m.obj", "mtllib m.mtl\n", {"m.mtl", "t.png"}, ""},
        {"OBJ diffuse written on Windows", "m.obj", "mtllib m.mtl\n", {"m.mtl", "wal67ar_small.jpg"}, "",
         "newmtl A\nmap_Kd .\\wal67ar_small.jpg\r\n"},
        {"OBJ diffuse in a subfolder, Windows separators", "m.obj", "mtllib m.mtl\n", {"m.mtl", "tex/wood.png"}, "",
         "newmtl A\nmap_Kd tex\\wood.png\n"},
        {"OBJ diffuse in another letter case in textures/", "m.obj", "mtllib m.mtl\n", {"m.mtl", "textures/wood.png"},
         "", "newmtl A\nmap_Kd WOOD.PNG\n"},
        {"OBJ library written on Windows", "m.obj", "mtllib .\\m.mtl\n", {"m.mtl", "t.png"}, ""},
        // Missing ones are named as the file writes them.
        {"OBJ diffuse written on Windows, missing", "m.obj", "mtllib m.mtl\n", {"m.mtl"}, ".\\gone.jpg",
         "newmtl A\nmap_Kd .\\gone.jpg\n"},
        // A buffer's uri is read percent-decoded, an image's as written.
        {"encoded buffer under its decoded name", "m.gltf", encodedBuffer.dump(), {"m x.bin"}, ""},
        {"encoded buffer only under its written name", "m.gltf", encodedBuffer.dump(), {"m%20x.bin"}, "m%20x.bin"},
        {"encoded buffer climbing out", "m.gltf", json{{"buffers", {{{"uri", "%2e%2e/up.bin"}}}}}.dump(),
         {"../up.bin", "%2e%2e/up.bin"}, "%2e%2e/up.bin"},
        {"buffer naming a web address", "m.gltf", json{{"buffers", {{{"uri", "http://x/m.bin"}}}}}.dump(),
         {"http:/x/m.bin"}, "http://x/m.bin"},
        {"encoded image only under its decoded name", "m.gltf", twoImages.dump(), {"m.bin", "a.png", "b c.png"},
         "b%20c.png"},
        {"encoded image under its written name", "m.gltf", twoImages.dump(), {"m.bin", "a.png", "b%20c.png"}, ""},
        // A name the loader finds but cannot read is missing.
        {"glTF buffer that is a folder", "m.gltf", twoImages.dump(), {"m.bin/"}, "m.bin"},
        {"glTF image that is a folder", "m.gltf", twoImages.dump(), {"m.bin", "a.png/"}, "a.png"},
        {"OBJ library that is a folder", "m.obj", "mtllib m.mtl\n", {"m.mtl/"}, "m.mtl"},
        {"OBJ diffuse that is a folder", "m.obj", "mtllib m.mtl\n", {"m.mtl", "wood.png/"}, "wood.png",
         "newmtl A\nmap_Kd wood.png\n"},
        {"OBJ diffuse whose name search meets a folder before the file", "m.obj", "mtllib m.mtl\n",
         {"m.mtl", "wood.png/", "textures/wood.png"}, "wood.png", "newmtl A\nmap_Kd wood.png\n"},
    };
    // The OBJ cases show a texture being found with its options dropped, backslashes read as
    // separators and a trailing carriage return stripped. The search ignores letter case and takes
    // in textures/. When that search meets wood.png as a folder before textures/wood.png, it stops
    // there and reports wood.png.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder outer;
        const auto folder = outer / "model";
        writeFile(folder / c.file, c.text);
        for (const std::string& name : c.present) {
            // A trailing '/' makes a folder of that name, so a name the loader finds but cannot
            // read as a file must count as missing. m.mtl gets the case's library text and every
            // other file gets one byte.
            if (name.back() == '/') std::filesystem::create_directories(folder / name);
            else writeFile(folder / name, name == "m.mtl" ? c.mtl : "x");
        }
        EXPECT_EQ(Companions::missingCompanionFile((folder / c.file).string()), c.missing);
    }
}

TEST(Companions, CacheFollowsGenerationAndPath) {
    TempFolder folder;
    writeFile(folder / "m.obj", "mtllib m.mtl\n");
    const std::string path = (folder / "m.obj").string();
    Companions::MissingCompanionCache cache;
    // Generation 1 is computed fresh and finds m.mtl missing.
    EXPECT_EQ(Companions::cachedMissingCompanionFile(cache, 1, path, true), "m.mtl");
    writeFile(folder / "m.mtl", "");
    // With the same generation and path, the cached answer stands although m.mtl now exists.
    EXPECT_EQ(Companions::cachedMissingCompanionFile(cache, 1, path, true), "m.mtl");
    // A new generation recomputes and finds nothing missing; with the last argument false the
    // answer is empty as well.
    EXPECT_EQ(Companions::cachedMissingCompanionFile(cache, 2, path, true), "");
    EXPECT_EQ(Companions::cachedMissingCompanionFile(cache, 3, path, false), "");
}

TEST(Companions, LocateCopiesInsideTheModelFolderOnly) {
    TempFolder outer;
    const auto folder = outer / "model";
    writeFile(folder / "m.gltf", "{}");
    writeFile(outer / "found.png", "new");
    writeFile(folder / "kept.png", "old");
    const std::string model = (folder / "m.gltf").string();
    const std::string found = (outer / "found.png").string();

    // For a glTF model the reference is used as written, backslash included, and the folders it
    // needs are made.
    const Companions::CopyOutcome made = Companions::copyTextureBesideModel(model, "tex\\sub/a.png", found);
    EXPECT_TRUE(made.copied);
    EXPECT_EQ(readBytes(folder / "tex\\sub/a.png"), "new");

    // A relative climb and an absolute path are both refused, and nothing is written outside the
    // model's folder.
    for (const std::string& reference : {std::string("../escape.png"), (outer / "abs.png").string()}) {
        const Companions::CopyOutcome refused = Companions::copyTextureBesideModel(model, reference, found);
        EXPECT_FALSE(refused.copied);
        EXPECT_NE(refused.message.find("outside the model's folder"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(outer / "escape.png"));
    EXPECT_FALSE(std::filesystem::exists(outer / "abs.png"));

    // An OBJ's loader reads backslashes as separators: the copy goes there,
    // and the model no longer misses it.
    writeFile(folder / "w.obj", "mtllib w.mtl\n");
    writeFile(folder / "w.mtl", "newmtl A\nmap_Kd .\\maps\\wood.png\n");
    const std::string obj = (folder / "w.obj").string();
    EXPECT_EQ(Companions::missingCompanionFile(obj), ".\\maps\\wood.png");
    // For an OBJ, .\maps\wood.png is placed at maps/wood.png, where the missing check then finds
    // it.
    EXPECT_TRUE(Companions::copyTextureBesideModel(obj, ".\\maps\\wood.png", found).copied);
    EXPECT_EQ(readBytes(folder / "maps" / "wood.png"), "new");
    EXPECT_EQ(Companions::missingCompanionFile(obj), "");

    // A file already at the target is named in the message and kept; nothing is copied over it.
    const Companions::CopyOutcome existing = Companions::copyTextureBesideModel(model, "kept.png", found);
    EXPECT_FALSE(existing.copied);
    EXPECT_EQ(existing.message, "kept.png is in the way next to the model. Move or rename it, then locate the file again.");
    EXPECT_EQ(readBytes(folder / "kept.png"), "old");
}

// cube.obj names its library cube.mtl and the texture wiztex.png, which
// the Locate tests copy in.
struct LocateFixture {
    TempFolder outer;
    // Members initialise in declaration order: outer first, then folder from outer, then model and
    // found, so this order must be kept.
    std::filesystem::path folder = outer / "model";
    std::string model = (folder / "cube.obj").string();
    std::string found = (outer / "rose.png").string();

    // mapKd is written verbatim after map_Kd, so tests can give it options or backslashes; the
    // chosen file holds "rose".
    explicit LocateFixture(const std::string& mapKd = "wiztex.png") {
        writeFile(folder / "cube.obj", "mtllib cube.mtl\nv 0 0 0\n");
        writeFile(folder / "cube.mtl", "newmtl A\nmap_Kd " + mapKd + "\n");
        writeFile(found, "rose");
    }
    // Passes an empty check when the caller gives none; tests that watch the check pass their own.
    Companions::CopyOutcome locate(const std::string& reference, const Companions::LocatedImageCheck& check = {}) {
        return Companions::copyTextureBesideModel(model, reference, found, check);
    }
};

// Whatever is already where the copy would go is named and left as it
// was; so is a folder on the way that is a link leading out of the model's
// folder, which gets nothing.
TEST(Companions, LocateNamesWhatIsInTheWay) {
    const struct {
        const char* what;
        std::function<void(const LocateFixture&)> make;
        std::string message;
    } cases[] = {
        {"a folder of that name",
         [](const LocateFixture& f) { std::filesystem::create_directories(f.folder / "maps" / "wiztex.png"); },
         "maps/wiztex.png is in the way next to the model. Move or rename it, then locate the file again."},
        {"a link leading nowhere",
         [](const LocateFixture& f) {
             std::filesystem::create_directories(f.folder / "maps");
             std::filesystem::create_symlink(f.outer / "gone.png", f.folder / "maps" / "wiztex.png");
         },
         "maps/wiztex.png is in the way next to the model. Move or rename it, then locate the file again."},
        {"a folder link leading out",
         [](const LocateFixture& f) {
             std::filesystem::create_directories(f.outer / "elsewhere");
             std::filesystem::create_directory_symlink(f.outer / "elsewhere", f.folder / "maps");
         },
         "maps\\wiztex.png names a place outside the model's folder, so nothing was copied."},
    };
    // The in-the-way message names the target with forward slashes, while the outside message
    // repeats the reference as written, backslash included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocateFixture f("maps\\wiztex.png");
        c.make(f);
        bool checked = false;
        // The check records that it ran and accepts; it must not run, since every case is refused
        // before the chosen file is looked at.
        const Companions::CopyOutcome outcome = f.locate("maps\\wiztex.png", [&checked](const std::string&) {
            checked = true;
            return std::string();
        });
        EXPECT_FALSE(outcome.copied);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_FALSE(checked) << "the chosen file was looked at although nothing could be copied";
        // Through the folder link, elsewhere would have received the copy had it gone ahead.
        EXPECT_FALSE(std::filesystem::exists(f.outer / "elsewhere" / "wiztex.png"));
    }
}

// The image check sees the name the loader looks for (an OBJ texture's
// options left out) and its refusal stops the copy before any folder is
// made; a material library is not an image and is not checked.
TEST(Companions, LocateAsksTheImageCheckOnlyForImages) {
    const struct {
        const char* what;
        std::string mapKd;      // as cube.mtl writes it
        std::string reference;  // as the model names the missing file
        std::string checked;    // the name the check saw, "" for none
        std::string placed;     // where the copy went
    } cases[] = {
        {"a texture", "wiztex.png", "wiztex.png", "wiztex.png", "wiztex.png"},
        {"a texture behind options, in a sub-folder", "-s 1 1 1 -bm 0.5 tex\\wiztex.png",
         "-s 1 1 1 -bm 0.5 tex\\wiztex.png", "tex/wiztex.png", "tex/wiztex.png"},
        {"the material library", "wiztex.png", "cube.mtl", "", "cube.mtl"},
    };
    // The check's refusal text comes back verbatim as the outcome's message. The name the check
    // sees has options dropped and backslashes turned to slashes: "-s 1 1 1 -bm 0.5
    // tex\wiztex.png" becomes tex/wiztex.png.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocateFixture f(c.mapKd);
        // Moving cube.mtl out of the model's folder makes the library, not the texture, the
        // missing file.
        if (c.reference == "cube.mtl") std::filesystem::rename(f.folder / "cube.mtl", f.outer / "cube.mtl");
        EXPECT_EQ(Companions::missingCompanionFile(f.model), c.reference);
        std::string checked;
        const auto refuse = [&checked](const std::string& placed) {
            checked = placed;
            return std::string("rose.png is not an image.");
        };
        const Companions::CopyOutcome refused = f.locate(c.reference, refuse);
        EXPECT_EQ(checked, c.checked);
        if (!c.checked.empty()) {
            EXPECT_FALSE(refused.copied);
            EXPECT_EQ(refused.message, "rose.png is not an image.");
            // The check runs before any folder is made, so no tex folder is left after a refusal.
            EXPECT_FALSE(std::filesystem::exists(f.folder / "tex"));
            // A check returning an empty string accepts, and the same reference then copies.
            EXPECT_TRUE(f.locate(c.reference, [](const std::string&) { return std::string(); }).copied);
        } else {
            EXPECT_TRUE(refused.copied) << refused.message;
        }
        EXPECT_EQ(readBytes(f.folder / c.placed), "rose");
        EXPECT_EQ(Companions::missingCompanionFile(f.model), "");
    }
}

// A glTF's file goes where its loader reads it: a buffer under its
// percent-decoded uri (never out of the model's folder, never for a web
// address), an image under its uri as written.
TEST(Companions, LocatePutsAGltfFileWhereTheLoaderReadsIt) {
    const struct {
        const char* what;
        std::string buffer, image;  // the uris
        std::string reference;      // as the model names the missing file
        std::string placed;         // where the copy goes, "" when refused
        std::string checked;        // the name the image check saw, "" for none
    } cases[] = {
        {"encoded buffer", "m%20x.bin", "a.png", "m%20x.bin", "m x.bin", ""},
        {"encoded image", "m.bin", "b%20c.png", "b%20c.png", "b%20c.png", "b%20c.png"},
        {"encoded buffer climbing out", "%2e%2e/up.bin", "a.png", "%2e%2e/up.bin", "", ""},
        {"buffer naming a web address", "http://x/m.bin", "a.png", "http://x/m.bin", "", ""},
    };
    // Every uri other than the reference is written, so the reference is the only missing file;
    // the image check may run only for the image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder outer;
        const auto folder = outer / "model";
        const std::string model = (folder / "m.gltf").string();
        writeFile(folder / "m.gltf", json{{"buffers", {{{"uri", c.buffer}}}}, {"images", {{{"uri", c.image}}}}}.dump());
        for (const std::string& uri : {c.buffer, c.image})
            if (uri != c.reference) writeFile(folder / uri, "x");
        writeFile(outer / "found", "new");
        ASSERT_EQ(Companions::missingCompanionFile(model), c.reference);
        std::string checked;
        const Companions::CopyOutcome outcome = Companions::copyTextureBesideModel(
            model, c.reference, (outer / "found").string(), [&checked](const std::string& placed) {
                checked = placed;
                return std::string();
            });
        EXPECT_EQ(checked, c.checked);
        if (c.placed.empty()) {
            EXPECT_FALSE(outcome.copied);
            EXPECT_EQ(outcome.message,
                      c.reference + " names a place outside the model's folder, so nothing was copied.");
            // Neither the decoded climb's target nor a folder named after the web scheme may
            // appear.
            EXPECT_FALSE(std::filesystem::exists(outer / "up.bin"));
            EXPECT_FALSE(std::filesystem::exists(folder / "http:"));
            continue;
        }
        EXPECT_TRUE(outcome.copied) << outcome.message;
        EXPECT_EQ(readBytes(folder / c.placed), "new");
        EXPECT_EQ(Companions::missingCompanionFile(model), "");
    }
}

// A copy that fails half-way (a full disk) leaves neither the file nor the
// folders made for it, and says why.
TEST(Companions, AFailedLocateLeavesNothingBehind) {
    // The reference runs through two folders that do not exist yet, so a failed copy has folders
    // of its own to remove.
    LocateFixture f("maps/deep/wiztex.png");
    {
        // While full is alive, writing wiztex.png fails at the write step as a full disk.
        TestSupport::FailingWrites full(SafeFileFaults::Step::Write, "wiztex.png");
        const Companions::CopyOutcome outcome = f.locate("maps/deep/wiztex.png");
        EXPECT_FALSE(outcome.copied);
        EXPECT_EQ(outcome.message, "wiztex.png could not be written: the disk is full.");
    }
    EXPECT_FALSE(std::filesystem::exists(f.folder / "maps"));
    // locate reads found on each call, so pointing it at a file that does not exist tests a source
    // that cannot be copied.
    f.found = (f.outer / "gone.png").string();
    EXPECT_EQ(f.locate("maps/deep/wiztex.png").message, "Could not copy gone.png next to the model.");
    EXPECT_FALSE(std::filesystem::exists(f.folder / "maps"));
}

Models::Model unitQuad(bool withUvs, bool mirroredUvs = false) {
    Models::Model model;
    model.materials.resize(2);
    Models::Mesh mesh;
    mesh.vertexCount = 4;
    mesh.triangleCount = 3;  // the third names a vertex beyond the mesh
    mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // Both UV sets cover the unit square; the mirrored set reverses the winding, and its area
    // still counts as 1.
    if (withUvs) mesh.texcoords = mirroredUvs ? Models::VertexArray<float>{1, 0, 0, 0, 0, 1, 1, 1} : Models::VertexArray<float>{0, 0, 1, 0, 1, 1, 0, 1};
    // Triangles 0-1-2 and 0-2-3 make the unit square; 0-2-9 names index 9, past the 4 vertices,
    // and adds nothing to either area.
    mesh.indices = {0, 1, 2, 0, 2, 3, 0, 2, 9};
    model.meshes.push_back(mesh);
    // Only material 1 is used, so material 0 reports zero area.
    model.meshMaterial = {1};
    return model;
}

TEST(TexelDensity, AreasPerMaterial) {
    struct Case {
        const char* name;
        Models::Model model;
        float scale;
        double world, uv;
    };
    const std::vector<Case> cases = {
        {"unit quad", unitQuad(true), 1.0f, 1.0, 1.0},
        {"scaled by 2", unitQuad(true), 2.0f, 4.0, 1.0},
        {"mirrored UVs", unitQuad(true, true), 1.0f, 1.0, 1.0},
        {"no UVs", unitQuad(false), 1.0f, 0.0, 0.0},
    };
    // Each case is taken by value so it can set its own transform.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // A uniform scale of 2 multiplies world area by 4 and leaves UV area as it was.
        c.model.transform = ModelMath::scaling(c.scale, c.scale, c.scale);
        // One entry per material, used or not.
        const std::vector<Models::MaterialArea> areas = Models::computeTexelDensity(c.model);
        ASSERT_EQ(areas.size(), 2u);
        EXPECT_DOUBLE_EQ(areas[0].worldArea, 0.0);
        EXPECT_NEAR(areas[1].worldArea, c.world, 1e-6);
        EXPECT_NEAR(areas[1].uvArea, c.uv, 1e-6);
    }
}

}  // namespace
