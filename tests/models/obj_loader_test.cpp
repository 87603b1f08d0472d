/*
 * Tests the OBJ path: the text checks that accept, refuse or rewrite OBJ text, the vetting of
 * mtllib lines, refusal of faces that point past the data, splitting faces into meshes by runs of
 * usemtl, and decoding of diffuse textures into the deferred image list. Table rows run under
 * SCOPED_TRACE so that a failure names its row. The helper loadObj writes text as m.obj and loads
 * it through Models::loadModelFile.
 */
#include "models/model_load.h"
#include "models/obj_loader.h"
#include "models/obj_text_checks.h"
#include "model_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using ModelFixtures::writeFile;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace {

// Positions 1 to 4 are the corners of a unit square in z = 0; most cases prepend them.
const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST(ObjChecks, TextTable) {
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        // Compared only for accepted rows.
        std::string rewritten;  // the text after checking; empty: unchanged
    };
    // A 128-character token is "1" and 127 zeros; the next row adds one more "0" to reach 129.
    const std::string token128 = "1" + std::string(127, '0');
    // Both are 5000 characters long: the comment line is removed down to its line feed, and the
    // name line is cut to its first 4094 characters.
    const std::string longComment = "# " + std::string(4998, 'c');
    const std::string longName = "o " + std::string(4998, 'n');
    // Exponents of magnitude 400 pass and 401 fail, faces of up to five corners stay as written,
    // and six corners are fanned around the first corner, followed by one extra empty line.
    const std::vector<Case> cases = {
        {"exponent 400", "v 1e400 0 0\n", true, ""},
        {"exponent 401", "v 1e401 0 0\n", false, ""},
        {"exponent -401", "v 1E-401 0 0\n", false, ""},
        {"128-character token", "v " + token128 + " 0 0\n", true, ""},
        {"129-character token", "v " + token128 + "0 0 0\n", false, ""},
        {"texture line checked too", "vt 1e999 0\n", false, ""},
        {"words are not numbers", "v x" + std::string(200, 'y') + "\n", true, ""},
        {"three slashes", "f 1/1/1/1 2 3\n", false, ""},
        {"five corners unchanged", "f 1 2 3 4 5\n", true, ""},
        {"six corners fan", "f 1 2 3 4 5 6\n", true, "f 1 2 3\nf 1 3 4\nf 1 4 5\nf 1 5 6\n\n"},
        // The carriage return belongs to the line; its line feed follows the fan.
        {"fan of a CRLF line", "f 1 2 3 4 5 6\r\nv 0 0 0", true, "f 1 2 3\nf 1 3 4\nf 1 4 5\nf 1 5 6\n\nv 0 0 0"},
        {"long comment removed", longComment + "\nv 0 0 0\n", true, "\nv 0 0 0\n"},
        {"long line cut", longName + "\n", true, longName.substr(0, 4094) + "\n"},
        {"4094 characters kept", longName.substr(0, 4094) + "\n", true, ""},
        {"comment not checked", "# v 1e999\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        EXPECT_EQ(ObjChecks::checkObjText(text), c.accepted);
        // For a refused row the text is not compared.
        if (c.accepted) EXPECT_EQ(text, c.rewritten.empty() ? c.text : c.rewritten);
    }
}

TEST(ObjChecks, MaterialLibrariesAreVetted) {
    TempFolder outer;
    const auto folder = outer / "model";
    writeFile(folder / "good.mtl", "newmtl A\nKd 1 0 0\n");
    writeFile(folder / "long.mtl", "newmtl " + std::string(5000, 'x') + "\n");
    writeFile(folder / "huge.mtl", "newmtl B\nKd 1e999 0 0\n");
    writeFile(outer / "outside.mtl", "newmtl C\n");
    // Covers a good library, an over-long one, an indented one with an out-of-range number, one
    // reached by "..", one by absolute path, one inside a comment and one after usemtl on the same
    // line; nine more good ones follow.
    std::string obj = "mtllib good.mtl\nmtllib long.mtl\n  mtllib huge.mtl\nmtllib ../outside.mtl\nmtllib " +
                      (outer / "outside.mtl").string() + "\n# mtllib good.mtl\nusemtl A mtllib good.mtl\n";
    for (int i = 0; i < 9; ++i) obj += "mtllib good.mtl\n";
    writeFile(folder / "m.obj", obj);
    ObjChecks::ObjText prepared;
    ASSERT_TRUE(ObjChecks::readObjText((folder / "m.obj").string(), folder.string(), prepared));
    // The first good line plus seven of the nine extras make eight; every refused line adds
    // nothing.
    ASSERT_EQ(prepared.materialFiles.size(), 8u);
    EXPECT_EQ(prepared.materialFiles[0], folder.string() + "/good.mtl");
    // An accepted library becomes "mtllib N", N being its index in materialFiles; each refused one
    // becomes an empty line, and comment and usemtl lines are left alone.
    std::string expected = "mtllib 0\n\n\n\n\n# mtllib good.mtl\nusemtl A mtllib good.mtl\n";
    for (int i = 1; i < 8; ++i) expected += "mtllib " + std::to_string(i) + "\n";
    expected += "mtllib good.mtl\nmtllib good.mtl\n";  // past the eighth: as written, never read
    EXPECT_EQ(prepared.text, expected);
}

struct ObjLoad {
    Models::Model model;
    Models::DeferredImageList list;
};

// The deferred list lives in the returned struct, next to the model that refers to it.
ObjLoad loadObj(const TempFolder& folder, const std::string& obj) {
    writeFile(folder / "m.obj", obj);
    ObjLoad out;
    out.model = Models::loadModelFile((folder / "m.obj").string(), out.list);
    return out;
}

TEST(ObjLoader, RefusalsTable) {
    struct Case {
        const char* name;
        std::string obj;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"extreme exponent", square + "v 1e401 0 0\nf 1 2 3\n", "Unable to read obj file"},
        {"position beyond the file", square + "f 1 2 5\n", "OBJ face refers to data the file does not have"},
        {"texture coordinate the file lacks", square + "f 1/9 2/9 3/9\n", "OBJ face refers to data the file does not have"},
        {"negative index beyond the start", square + "f -5 1 2\n", "OBJ face refers to data the file does not have"},
        // Two texture coordinates and two normals: index 3 is one past the end.
        {"texture coordinate one past the end", square + "vt 0 0\nvt 1 0\nf 1/1 2/2 3/3\n",
         "OBJ face refers to data the file does not have"},
        {"normal one past the end", square + "vn 0 0 1\nvn 0 1 0\nf 1//1 2//2 3//3\n",
         "OBJ face refers to data the file does not have"},
        {"no such file", "", "Unable to read obj file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        LogCapture log;
        Models::DeferredImageList list;
        // An empty obj string writes no file, so the "no such file" row loads a path that does not
        // exist.
        if (*c.obj.c_str()) writeFile(folder / "m.obj", c.obj);
        const Models::Model model = Models::loadModelFile((folder / "m.obj").string(), list);
        // Every refusal leaves no vertex data and logs both its own warning and the general
        // failure line.
        EXPECT_FALSE(Models::hasVertexData(model));
        EXPECT_TRUE(log.contains(c.warning));
        EXPECT_TRUE(log.contains("Failed to load model mesh(es) data"));
    }
}

TEST(ObjLoader, FacesFanAndMaterialRunsSplitMeshes) {
    TempFolder folder;
    writeFile(folder / "m.mtl", "newmtl A\nKd 1 0.5 0\nnewmtl B\nKd 0 0 1\n");
    const std::string obj = "mtllib m.mtl\n" + square + "v 2 0 0\nv 2 1 0\nvt 0.25 0.75\nvn 0 0 1\n" +
                            "usemtl A\nf 1/1/1 2 3\nf 1 2 3 4\nusemtl B\nf 1 2 3 4 5 6\nusemtl A\nf 1 2 3\n";
    ObjLoad loaded = loadObj(folder, obj);
    ASSERT_EQ(loaded.model.meshes.size(), 3u);
    // Run A has a triangle (3) and a quad fanned into two triangles (6), giving 9. Run B's six
    // corners give four triangles, giving 12. The final A run becomes its own mesh of 3, because
    // runs follow file order and are not merged by material.
    EXPECT_EQ(loaded.model.meshes[0].vertexCount, 9);   // a triangle and a fanned quad
    EXPECT_EQ(loaded.model.meshes[1].vertexCount, 12);  // six corners: four triangles
    EXPECT_EQ(loaded.model.meshes[2].vertexCount, 3);
    EXPECT_EQ(loaded.model.meshMaterial, (std::vector<int>{0, 1, 0}));
    const Models::Mesh& first = loaded.model.meshes[0];
    EXPECT_FLOAT_EQ(first.texcoords[0], 0.25f);
    // The file's vt is (0.25, 0.75), and v becomes 1 - 0.75 = 0.25.
    EXPECT_FLOAT_EQ(first.texcoords[1], 0.25f);  // v flipped
    EXPECT_FLOAT_EQ(first.texcoords[2], 0.0f);   // corner without one
    EXPECT_FLOAT_EQ(first.normals[2], 1.0f);
    EXPECT_FLOAT_EQ(first.normals[4], 1.0f);     // (0, 1, 0) without one
    // The six-corner fan: 1 2 3, 1 3 4, 1 4 5, 1 5 6 (x of the corners).
    const Models::Mesh& fan = loaded.model.meshes[1];
    std::vector<float> xs;
    for (int v = 0; v < fan.vertexCount; ++v) xs.push_back(fan.positions[size_t(v) * 3]);
    // Positions 1 to 6 have x 0, 1, 1, 0, 2, 2, so the four fan triangles read 0 1 1, 0 1 0, 0 0
    // 2, 0 2 2.
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 1, 0, 1, 0, 0, 0, 2, 0, 2, 2}));
    ASSERT_EQ(loaded.model.materials.size(), 2u);
    // Kd 0.5 times 255 is 127.5, which the loader gives as 127.
    EXPECT_EQ(loaded.model.materials[0].maps[0].color, (Color{255, 127, 0, 255}));
    EXPECT_EQ(loaded.model.materials[1].maps[0].color, (Color{0, 0, 255, 255}));
}

TEST(ObjLoader, RefusedLibraryLeavesMaterialZero) {
    TempFolder folder;
    // The map_Kd name makes a 5000-character line, like the long library the vetting test refuses.
    writeFile(folder / "bad.mtl", "newmtl A\nmap_Kd " + std::string(5000, 'n') + " newmtl\n");
    ObjLoad loaded = loadObj(folder, "mtllib bad.mtl\n" + square + "usemtl A\nf 1 2 3\n");
    ASSERT_EQ(loaded.model.meshes.size(), 1u);
    // With the library refused, "usemtl A" matches nothing, so the mesh keeps material 0, the only
    // material.
    EXPECT_EQ(loaded.model.meshMaterial[0], 0);
    EXPECT_EQ(loaded.model.materials.size(), 1u);
}

TEST(ObjLoader, DiffuseTextureDecodesIntoTheList) {
    TempFolder folder;
    writeFile(folder / "wood.png", ModelFixtures::solidPng(2, 3, Color{5, 6, 7, 255}));
    writeFile(folder / "m.mtl", "newmtl A\nmap_Kd wood.png\n");
    ObjLoad loaded = loadObj(folder, "mtllib m.mtl\n" + square + "usemtl A\nf 1 2 3\n");
    ASSERT_EQ(loaded.list.images.size(), 1u);
    // The first image added gets firstPlaceholderId; its pixels are then read through
    // list.images[0].
    EXPECT_EQ(loaded.model.materials[0].maps[0].texture, Models::firstPlaceholderId);
    EXPECT_EQ(loaded.list.images[0].height(), 3);
}

}  // namespace
