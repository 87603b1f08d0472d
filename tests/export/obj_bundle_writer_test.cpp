/*
 * Tests ObjBundle::writeObjAndMtl, which renders a Document's model as OBJ and MTL text, and
 * ObjBundle::exportObjBundle, which writes that text together with the textures into a folder and
 * returns a WriteResult naming the failing file and its cause. Documents come from WriterFixtures.
 * texts() wraps the text-only path, and linesStartingWith picks out the statements a test checks.
 * Write faults and memory limits are forced through hooks scoped to one case, and each folder case
 * starts in its own TempFolder, so folder.entries() shows exactly what a run left behind.
 */
#include "export/obj_bundle_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>

#include "io/png_encoder.h"
#include "models/model_load.h"
#include "model_writer_fixtures.h"
#include "platform/image_decode.h"
#include "platform/process_state.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

namespace {

using WriterFixtures::Document;

// Splits the text on newlines and keeps each line that begins with prefix: rfind at position 0 can
// only match at the line's start. An empty prefix keeps every line.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// ok holds the writer's result. Tests assert it before reading obj or mtl.
struct Texts {
    bool ok = false;
    std::string obj, mtl;
};

// Uses the base name crate, which the mtllib line and the texture names take. textureFolder is
// passed through, and the map test shows a trailing backslash coming out as a forward slash.
Texts texts(const Document& document, const std::string& textureFolder = "") {
    Texts out;
    out.ok = ObjBundle::writeObjAndMtl(document.input(), "crate", &out.obj, &out.mtl, textureFolder);
    return out;
}

// Meshes of 9 and 12 vertices give 3 and 4 faces. OBJ indices are 1-based and keep counting across
// meshes, so the second mesh starts at 10 and the 7th face overall is 19 20 21. Without texture
// coordinates the middle slot stays empty (1//1); without normals the last slot is dropped (1/1).
TEST(ObjBundle, FaceCornersNumberVerticesAcrossMeshes) {
    struct Case {
        const char* name;
        bool uv, normals;
        const char* firstFace;
        const char* secondMeshFirstFace;
        const char* lastFace;
    };
    const Case cases[] = {
        {"uv and normals", true, true, "f 1/1/1 2/2/2 3/3/3", "f 10/10/10 11/11/11 12/12/12", "f 19/19/19 20/20/20 21/21/21"},
        {"normals only", false, true, "f 1//1 2//2 3//3", "f 10//10 11//11 12//12", "f 19//19 20//20 21//21"},
        {"uv only", true, false, "f 1/1 2/2 3/3", "f 10/10 11/11 12/12", "f 19/19 20/20 21/21"},
        {"neither", false, false, "f 1 2 3", "f 10 11 12", "f 19 20 21"},
    };
    for (const Case& c : cases) {
        Document document;
        document.model.meshes.push_back(WriterFixtures::triangleList(9, c.uv, c.normals));
        document.model.meshes.push_back(WriterFixtures::triangleList(12, c.uv, c.normals));
        const Texts out = texts(document);
        ASSERT_TRUE(out.ok) << c.name;
        const auto faces = linesStartingWith(out.obj, "f ");
        // 7 faces = 9 / 3 + 12 / 3.
        ASSERT_EQ(faces.size(), 7u) << c.name;
        EXPECT_EQ(faces[0], c.firstFace) << c.name;
        EXPECT_EQ(faces[3], c.secondMeshFirstFace) << c.name;
        EXPECT_EQ(faces[6], c.lastFace) << c.name;
    }
}

TEST(ObjBundle, SkippedMeshKeepsTheNumbersOfTheOthers) {
    Document document;
    document.model.meshes.push_back(WriterFixtures::quad());
    // A default Mesh has no vertices, so the writer skips it rather than refusing the model.
    document.model.meshes.push_back(Models::Mesh{});
    document.model.meshes.push_back(WriterFixtures::quad(1.0f));
    const Texts out = texts(document);
    ASSERT_TRUE(out.ok);
    // The skipped middle mesh writes no o line, yet the third mesh keeps its own index in its
    // name, Mesh2.
    EXPECT_EQ(linesStartingWith(out.obj, "o "), (std::vector<std::string>{"o Mesh0", "o Mesh2"}));
    EXPECT_EQ(out.obj.rfind("mtllib crate.mtl\n", 0), 0u);
    // With no materials set, Mesh0 still gets a usemtl Material_0 line right after its o line.
    EXPECT_NE(out.obj.find("\no Mesh0\nusemtl Material_0\n"), std::string::npos) << out.obj;
}

TEST(ObjBundle, NumbersAreFixedWithSixDigitsAndVIsFlipped) {
    Document document;
    // The texture coordinate v = 0.1 is written as 1 - v = 0.900000, and the normal (0, 0, 2)
    // keeps its length.
    document.model.meshes.push_back(WriterFixtures::mesh({0.5f, -1.25f, 0, 1, 0, 0, 0, 1, 0},
                                                         {0.25f, 0.1f, 1, 0, 0, 1}, {0, 0, 2, 0, 0, 1, 0, 0, 1}));
    const Texts out = texts(document);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(linesStartingWith(out.obj, "v ")[0], "v 0.500000 -1.250000 0.000000");
    EXPECT_EQ(linesStartingWith(out.obj, "vt ")[0], "vt 0.250000 0.900000");
    EXPECT_EQ(linesStartingWith(out.obj, "vn ")[0], "vn 0.000000 0.000000 2.000000");  // not normalised
}

TEST(ObjBundle, VertexColoursOnlyWhenSomeByteIsNotWhite) {
    struct Case {
        const char* name;
        uint8_t lastRed;
        bool fromGltf;
        const char* firstVertex;
    };
    const Case cases[] = {
        {"all white", 255, false, "v 0.000000 0.000000 0.000000"},
        {"one byte below", 254, false, "v 0.000000 0.000000 0.000000 1.000000 1.000000 1.000000"},
        {"linear from glTF", 254, true, "v 0.000000 0.000000 0.000000 1.000000 1.000000 1.000000"},
    };
    for (const Case& c : cases) {
        Document document;
        document.settings.fromGltf = c.fromGltf;
        // Colours take four bytes per vertex, so index 8 is the third vertex's red byte. The first
        // vertex stays white in every case.
        std::vector<uint8_t> colors(12, 255);
        colors[8] = c.lastRed;
        document.model.meshes.push_back(WriterFixtures::mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {}, colors));
        const Texts out = texts(document);
        ASSERT_TRUE(out.ok) << c.name;
        // When every byte is 255, no colours are written. One byte below 255 makes every v line
        // carry colours, even the all-white first vertex. White is 1.0 in both sRGB and linear, so
        // the glTF case reads the same.
        EXPECT_EQ(linesStartingWith(out.obj, "v ")[0], c.firstVertex) << c.name;
    }
    // A linear 0.5 is written as its sRGB value.
    Document document;
    document.settings.fromGltf = true;
    // Byte 128 is about 0.502 linear, and sRGB encoding gives 1.055 x 0.502^(1/2.4) - 0.055 =
    // 0.736647.
    document.model.meshes.push_back(
        WriterFixtures::mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {}, std::vector<uint8_t>(12, 128)));
    EXPECT_EQ(linesStartingWith(texts(document).obj, "v ")[0], "v 0.000000 0.000000 0.000000 0.736647 0.736647 0.736647");
}

TEST(ObjBundle, MaterialNamesAreMadeUnique) {
    Document document;
    document.settings.materialNames = {"Wood", "Wood", "Wood", "///", "Stone"};
    // Asked for 7 names from a list of 5. Repeats get _2 and _3 by the order they occur. A name
    // with nothing usable ("///") becomes Material, and the slots past the list become
    // Material_<index>.
    const auto names = ModelExport::uniqueMaterialNames(document.input(), 7);
    EXPECT_EQ(names, (std::vector<std::string>{"Wood", "Wood_2", "Wood_3", "Material", "Stone", "Material_5", "Material_6"}));
    // An empty name also becomes Material. The comparison is case-sensitive, so wood and Wood both
    // stay as given.
    document.settings.materialNames = {"", "wood", "Wood"};
    EXPECT_EQ(ModelExport::uniqueMaterialNames(document.input(), 3),
              (std::vector<std::string>{"Material", "wood", "Wood"}));
}

TEST(ObjBundle, OnlyUsedMaterialsAreWrittenAndAMissingOneIsNamed) {
    Document document;
    for (int i = 0; i < 3; ++i) document.model.meshes.push_back(WriterFixtures::quad(float(i)));
    document.model.materials = {WriterFixtures::material({255, 0, 0, 255}), WriterFixtures::material({0, 255, 0, 255}),
                                WriterFixtures::material({0, 0, 51, 255})};
    // Meshes 0 and 2 use material 2, and mesh 1 has -1, which is not a valid index.
    document.model.meshMaterial = {2, -1, 2};
    document.settings.materialNames = {"Red", "Green", "Blue"};
    const Texts out = texts(document);
    ASSERT_TRUE(out.ok);
    // The -1 still gets a usemtl line, named Material_-1, but no newmtl entry. Red and Green are
    // unused and left out of the MTL.
    EXPECT_EQ(linesStartingWith(out.obj, "usemtl "),
              (std::vector<std::string>{"usemtl Blue", "usemtl Material_-1", "usemtl Blue"}));
    // Kd is the albedo over 255: 51 / 255 = 0.200000 blue.
    EXPECT_EQ(out.mtl,
              "newmtl Blue\nKa 0.200000 0.200000 0.200000\nKd 0.000000 0.000000 0.200000\n"
              "Ks 0.000000 0.000000 0.000000\n\n");
}

TEST(ObjBundle, MapStatementsNameTheFirstEnabledTextureOfEachMap) {
    Document document;
    WriterFixtures::texturedQuad(document);
    // tex1 is a normal map switched off for export, so the MTL names the next normal map, tex2.
    auto& disabled = document.addTexture(0, MapSlot::Normal, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    disabled.exportEnabled = false;
    document.addTexture(0, MapSlot::Normal, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    document.addTexture(0, MapSlot::Occlusion, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    document.addTexture(0, MapSlot::Metalness, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    document.addTexture(0, MapSlot::Roughness, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    document.addTexture(0, MapSlot::Emission, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    document.addTexture(0, MapSlot::Height, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {}));
    // tex0 is the albedo from texturedQuad and tex3 the occlusion map, which has no statement.
    // Without a glTF source, metalness (tex4) goes out as map_Ks.
    const std::vector<std::string> obj = {"map_Kd textures/crate_tex0.png", "map_Ks textures/crate_tex4.png",
                                          "map_Pr textures/crate_tex5.png",
                                          "map_Bump -bm 1.000000 textures/crate_tex2.png",
                                          "map_Ke textures/crate_tex6.png", "disp textures/crate_tex7.png"};
    // The folder is given with a trailing backslash, and the expected lines show it written with a
    // forward slash.
    Texts out = texts(document, "textures\\");
    ASSERT_TRUE(out.ok);
    // Six statements: one for each map kind except occlusion.
    EXPECT_EQ(linesStartingWith(out.mtl, "map_") .size() + linesStartingWith(out.mtl, "disp").size(), 6u);
    std::vector<std::string> maps = linesStartingWith(out.mtl, "map_");
    for (const auto& line : linesStartingWith(out.mtl, "disp")) maps.push_back(line);
    EXPECT_EQ(maps, obj);
    // 200 / 255 = 0.784314 and 40 / 255 = 0.156863: the red albedo of material 0.
    EXPECT_EQ(linesStartingWith(out.mtl, "Kd ")[0], "Kd 0.784314 0.156863 0.156863");

    // From a glTF source, metalness becomes map_Pm instead of map_Ks. With no folder given, the
    // names are bare.
    document.settings.fromGltf = true;
    out = texts(document);
    EXPECT_EQ(linesStartingWith(out.mtl, "map_Pm "), (std::vector<std::string>{"map_Pm crate_tex4.png"}));
    EXPECT_TRUE(linesStartingWith(out.mtl, "map_Ks ").empty());
}

TEST(ObjBundle, TextsRefuseModelsThatCannotBeWritten) {
    struct Case {
        const char* name;
        Models::Mesh mesh;
    };
    Models::Mesh badIndex = WriterFixtures::quad();
    // Index 4 points past the quad's four vertices (0 to 3).
    badIndex.indices[4] = 4;
    Models::Mesh notFinite = WriterFixtures::quad();
    notFinite.texcoords[3] = std::numeric_limits<float>::quiet_NaN();
    // 4 vertices without indices cannot form whole triangles.
    Models::Mesh shortList = WriterFixtures::triangleList(4, false, false);
    Models::Mesh shortNormals = WriterFixtures::quad();
    // 6 floats hold normals for only 2 of the 4 vertices.
    shortNormals.normals.resize(6);
    Models::Mesh noTriangles = WriterFixtures::quad();
    noTriangles.triangleCount = 0;
    Models::Mesh infinite = WriterFixtures::quad();
    infinite.positions[2] = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"index past the vertices", badIndex},
        {"NaN texture coordinate", notFinite},
        {"vertex count not a multiple of 3", shortList},
        {"normal array shorter than the vertices", shortNormals},
        {"indices but no triangles", noTriangles},
        {"infinite position", infinite},
        {"two vertices", WriterFixtures::mesh({0, 0, 0, 1, 0, 0})},
    };
    // Each bad mesh sits after a good quad, so the refusal covers every mesh, not just the first.
    for (const Case& c : cases) {
        Document document;
        document.model.meshes.push_back(WriterFixtures::quad());
        document.model.meshes.push_back(c.mesh);
        EXPECT_FALSE(texts(document).ok) << c.name;
        TestSupport::TempFolder folder;
        // The bundle refuses before creating any file, so the folder stays empty.
        EXPECT_FALSE(ObjBundle::exportObjBundle(document.input(), folder.path().string(), 1)) << c.name;
        EXPECT_TRUE(folder.entries().empty()) << c.name;
    }
    Document empty;
    // A document with no meshes also fails.
    EXPECT_FALSE(texts(empty).ok);
}

TEST(ObjBundle, BundleWritesTexturesObjAndMtlThatLoadBack) {
    TestSupport::TempFolder folder;
    Document document;
    WriterFixtures::texturedQuad(document);
    // A second mesh of two unindexed triangles joins the quad, so the model has 2 + 2 = 4
    // triangles.
    document.model.meshes.push_back(WriterFixtures::triangleList(6, true, true));
    document.model.meshMaterial = {0, 0};
    document.addTexture(0, MapSlot::Occlusion, TestImages::solid(2, 2, {}), TestImages::solid(2, 2, {1, 2, 3, 255}));
    ASSERT_TRUE(ObjBundle::exportObjBundle(document.input(), folder.path().string(), 2));
    // Listed sorted by name. The occlusion texture is still written, as crate_tex1.png.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"crate.mtl", "crate.obj", "crate_tex0.png", "crate_tex1.png"}));
    const DecodedImage texture = decodeImageFile((folder / "crate_tex0.png").string());
    ASSERT_FALSE(texture.image.empty());
    EXPECT_EQ(texture.image.width(), 8);  // scale 2
    const std::string mtl = TestSupport::readBytes(folder / "crate.mtl");
    EXPECT_NE(mtl.find("map_Kd crate_tex0.png\n"), std::string::npos);
    EXPECT_EQ(mtl.find("crate_tex1"), std::string::npos);  // occlusion is written, never named

    Models::DeferredImageList images;
    const Models::Model loaded = Models::loadModelFile((folder / "crate.obj").string(), images);
    ASSERT_FALSE(loaded.meshes.empty());
    int triangles = 0;
    std::vector<float> uvs;
    for (const Models::Mesh& mesh : loaded.meshes) {
        triangles += mesh.triangleCount;
        uvs.insert(uvs.end(), mesh.texcoords.begin(), mesh.texcoords.end());
    }
    EXPECT_EQ(triangles, 4);
    // 24 = 4 triangles x 3 corners x 2 floats: the loaded meshes carry one coordinate pair per
    // corner.
    ASSERT_EQ(uvs.size(), 24u);
    // The loader flips v back: the first quad's corners come back as written.
    const std::vector<float> firstQuad = {0, 0, 1, 0, 1, 1};
    EXPECT_EQ(std::vector<float>(uvs.begin(), uvs.begin() + 6), firstQuad);
    EXPECT_EQ(images.images.size(), 1u);  // the base colour map was found and read
}

TEST(ObjBundle, LayoutFoldersAndTheirRelativeMapPath) {
    TestSupport::TempFolder folder;
    Document document;
    WriterFixtures::texturedQuad(document);
    // The Unity profile puts models under Assets/Models and textures under Assets/Textures, with a
    // .meta file beside each texture.
    document.settings.exportProfile = EngineLayoutId::Unity;
    ASSERT_TRUE(ObjBundle::exportObjBundle(document.input(), folder.path().string(), 1));
    EXPECT_TRUE(std::filesystem::exists(folder / "Assets/Models/crate.obj"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Assets/Textures/crate_tex0.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Assets/Textures/crate_tex0.png.meta"));
    const std::string mtl = TestSupport::readBytes(folder / "Assets/Models/crate.mtl");
    // The MTL therefore reaches the textures through ../Textures/.
    EXPECT_NE(mtl.find("map_Kd ../Textures/crate_tex0.png\n"), std::string::npos) << mtl;
}

TEST(ObjBundle, TextureFilesByFormatLayoutAndSource) {
    struct Case {
        const char* name;
        ExportFormat format;
        EngineLayoutId profile;
        const char* sourcePath;
        bool expectGreenFlipped;
        bool expectPaletteFile;
    };
    const Case cases[] = {
        {"indexed PNG of too many colours falls back to PNG", ExportFormat::IndexedPng, EngineLayoutId::Custom, "m.obj", false, false},
        {"Unreal normal map of a glTF model is flipped", ExportFormat::Png, EngineLayoutId::Unreal, "m.glb", true, false},
        {"Unreal normal map of an OBJ model is not", ExportFormat::Png, EngineLayoutId::Unreal, "m.obj", false, false},
    };
    for (const Case& c : cases) {
        TestSupport::TempFolder folder;
        Document document;
        document.model.meshes.push_back(WriterFixtures::quad());
        document.settings.exportFormat = c.format;
        document.settings.exportPaletteFile = PaletteFileKind::Gpl;
        document.settings.exportProfile = c.profile;
        document.settings.sourcePath = c.sourcePath;
        // 300 distinct colours: more than an indexed PNG holds.
        TestImage busy = TestImages::fromFunction(30, 10, [](int x, int y) {
            return Color{uint8_t(x * 8), uint8_t(100 + y), uint8_t(x + y * 30), 255};
        });
        document.addTexture(0, MapSlot::Normal, busy.clone(), busy.clone());
        ASSERT_TRUE(ObjBundle::exportObjBundle(document.input(), folder.path().string(), 1)) << c.name;
        // Under Unreal the textures go into a Textures subfolder. The Custom profile writes them
        // beside the OBJ.
        const std::filesystem::path textureFolder = c.profile == EngineLayoutId::Unreal ? folder / "Textures" : folder.path();
        const DecodedImage written = decodeImageFile((textureFolder / "crate_tex0.png").string());
        ASSERT_FALSE(written.image.empty()) << c.name;
        const TestImage pixels(copyAsRgba8(written.image.image));
        const uint8_t green = pixels.at(3, 2).g;
        EXPECT_EQ(green, c.expectGreenFlipped ? uint8_t(255 - 102) : uint8_t(102)) << c.name;
        // No case writes a .gpl file. Only the indexed case asks for a palette, and its texture
        // falls back to full colour, which has none.
        EXPECT_EQ(std::filesystem::exists(textureFolder / "crate_tex0.gpl"), c.expectPaletteFile) << c.name;
    }
}

TEST(ObjBundle, BundleRefusesABadScale) {
    TestSupport::TempFolder folder;
    Document document;
    WriterFixtures::texturedQuad(document);
    // Scales 0, 3 and 16 are refused before anything is written, while scales 1 and 2 succeed in
    // other tests.
    for (int scale : {0, 3, 16}) EXPECT_FALSE(ObjBundle::exportObjBundle(document.input(), folder.path().string(), scale));
    EXPECT_TRUE(folder.entries().empty());
    // A bad scale is reported as WriteFailure::Other.
    EXPECT_EQ(ObjBundle::exportObjBundle(document.input(), folder.path().string(), 3).failure, WriteFailure::Other);
}

// Whichever file of the bundle fails, the result carries that write's cause;
// the files written before it stay.
TEST(ObjBundle, AFailedFileGivesItsCause) {
    struct Case {
        const char* failingFile;  // a part of the name of the one file whose write fails
        std::vector<std::string> left;
    };
    // The expected leftovers show the write order: texture first, then the .obj, then the .mtl.
    // Each case lists the files written before the failing one.
    const Case cases[] = {{"crate_tex0.png", {}},
                          {".obj", {"crate_tex0.png"}},
                          {".mtl", {"crate.obj", "crate_tex0.png"}}};
    for (const Case& c : cases) {
        for (SafeFileFaults::Step step : {SafeFileFaults::Step::Write, SafeFileFaults::Step::Replace}) {
            SCOPED_TRACE(std::string(c.failingFile) + " step " + std::to_string(int(step)));
            TestSupport::TempFolder folder;
            Document document;
            WriterFixtures::texturedQuad(document);
            const TestSupport::FailingWrites fault(step, c.failingFile);
            const WriteResult written = ObjBundle::exportObjBundle(document.input(), folder.path().string(), 1);
            // A fault on the Write step gives DiskFull, and a fault on the Replace step gives
            // Other.
            EXPECT_EQ(written.failure,
                      step == SafeFileFaults::Step::Write ? WriteFailure::DiskFull : WriteFailure::Other);
            // Every file of a bundle is one of several: the result names it.
            EXPECT_NE(std::filesystem::path(written.file).filename().string().find(c.failingFile), std::string::npos)
                << written.file;
            // The failed file itself leaves nothing behind, not even a partial copy.
            EXPECT_EQ(folder.entries(), c.left);
        }
    }
}

// An indexed texture whose palette file cannot be written fails the bundle
// and names that file; only an image of too many colours is written in full
// colour without one (TextureFilesByFormatLayoutAndSource).
TEST(ObjBundle, APaletteFileThatFailsEndsTheBundleAndIsNamed) {
    struct Case {
        const char* name;
        bool folderInTheWay;  // else the palette file's rename fails
        WriteFailure failure;
        const char* message;
    };
    const Case cases[] = {
        {"a folder holds its name", true, WriteFailure::FolderInTheWay,
         "crate_tex0.gpl could not be written. Check the folder."},
        {"its rename fails", false, WriteFailure::Other, "crate_tex0.gpl could not be written. Check the folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder;
        Document document;
        WriterFixtures::texturedQuad(document);
        document.settings.exportFormat = ExportFormat::IndexedPng;
        document.settings.exportPaletteFile = PaletteFileKind::Gpl;
        const std::filesystem::path palette = folder / "crate_tex0.gpl";
        if (c.folderInTheWay) std::filesystem::create_directory(palette);
        // std::optional keeps the fault hook off in the folder case and limits it to this
        // iteration in the other.
        std::optional<TestSupport::FailingWrites> fault;
        if (!c.folderInTheWay) fault.emplace(SafeFileFaults::Step::Replace, ".gpl");
        const WriteResult written = ObjBundle::exportObjBundle(document.input(), folder.path().string(), 1);
        EXPECT_EQ(written.failure, c.failure);
        EXPECT_EQ(written.file, palette.string());
        // The message leads with the failing file's name.
        EXPECT_EQ(namedWriteFailureText(written, "Could not export the OBJ bundle."), c.message);
        // The texture stays indexed: never rewritten in full colour over it.
        const std::string png = TestSupport::readBytes(folder / "crate_tex0.png");
        ASSERT_GT(png.size(), 25u);
        // Byte 25 of a PNG is the IHDR colour type, and 3 means indexed with a palette.
        EXPECT_EQ(int(uint8_t(png[25])), 3) << "colour type of the texture";
        // The bundle stops at the palette file, before writing the OBJ.
        EXPECT_FALSE(std::filesystem::exists(folder / "crate.obj"));
    }
}

// A texture the bundle could not even try to write says why: too large at
// the export scale, or memory that ran out for it. The message names it and
// never sends the user to a folder that is fine.
TEST(ObjBundle, ATextureThatCannotBeMadeSaysWhyAndIsNamed) {
    struct Case {
        const char* name;
        int width;           // of the second texture, 4 high
        int scale;
        size_t bufferLimit;  // bytes a pixel buffer may have; 0: no limit
        WriteFailure failure;
        const char* message;
    };
    // 2100 wide at scale 8 is 16800 a side and is refused as too large. In the memory case, the
    // first texture's 8 x 8 x 4 = 256 bytes fit in 1024, but 64 x 8 x 4 = 2048 do not.
    const Case cases[] = {
        {"too large at its scale", 2100, 8, 0, WriteFailure::TooLarge,
         "crate_tex1.png: The export is too large. Lower Export Scale."},
        // The first texture at 2x fits in 1 KiB, the second's 64 x 8 does not.
        {"memory runs out while scaling", 32, 2, 1024, WriteFailure::OutOfMemory,
         "crate_tex1.png: Not enough memory to export that image. Close other programs and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder;
        Document document;
        WriterFixtures::texturedQuad(document);
        document.addTexture(0, MapSlot::Emission, TestImages::solid(c.width, 4, {}), TestImages::solid(c.width, 4, {}));
        const ProcessState::Scoped<size_t> limit(&ProcessState::TestHooks::pixelBufferLimit, c.bufferLimit);
        const WriteResult written = ObjBundle::exportObjBundle(document.input(), folder.path().string(), c.scale);
        EXPECT_EQ(written.failure, c.failure);
        // The failure names the second texture even though its file was never made.
        EXPECT_EQ(written.file, (folder / "crate_tex1.png").string());
        EXPECT_EQ(namedWriteFailureText(written, "Could not export the OBJ bundle."), c.message);
        // The first texture was written before the second failed and stays. The OBJ and MTL are
        // never written.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"crate_tex0.png"}));
    }
}

// Indexed PNG: only the textures of too many colours for a palette go out in
// full colour, without a palette file, and the caller learns which.
TEST(ObjBundle, TexturesOfTooManyColoursAreListed) {
    struct Case {
        const char* name;
        ExportFormat format;
        std::vector<std::string> fullColor;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"indexed PNG", ExportFormat::IndexedPng, {"crate_tex1.png", "crate_tex2.png"},
         {"crate.mtl", "crate.obj", "crate_tex0.gpl", "crate_tex0.png", "crate_tex1.png", "crate_tex2.png"}},
        {"PNG", ExportFormat::Png, {}, {"crate.mtl", "crate.obj", "crate_tex0.png", "crate_tex1.png", "crate_tex2.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder;
        Document document;
        WriterFixtures::texturedQuad(document);
        document.settings.exportFormat = c.format;
        document.settings.exportPaletteFile = PaletteFileKind::Gpl;
        // Two 32 x 32 noise textures have too many colours for a palette. tex0 from texturedQuad
        // fits one and gets crate_tex0.gpl.
        document.addTexture(0, MapSlot::Normal, TestImages::noise(32, 32, 7), TestImages::noise(32, 32, 7));
        document.addTexture(0, MapSlot::Emission, TestImages::noise(32, 32, 8), TestImages::noise(32, 32, 8));
        // fullColor starts with a stale entry to show that the call replaces the list rather than
        // appending to it.
        std::vector<std::string> fullColor = {"stale"};
        ASSERT_TRUE(ObjBundle::exportObjBundle(document.input(), folder.path().string(), 1, &fullColor));
        // Under plain PNG the list comes back empty and no palette file is written.
        EXPECT_EQ(fullColor, c.fullColor);
        EXPECT_EQ(folder.entries(), c.files);
    }
}

}  // namespace
