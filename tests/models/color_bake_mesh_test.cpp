/*
 * Tests turning per-vertex colours into a palette texture. triangleColor reduces each triangle to
 * one colour, which the caller sorts and dedupes into a palette. paletteImage lays that palette
 * out as RGBA pixels, and rebuildBakedMesh replaces vertex colours with texture coordinates into
 * it. bakeModel runs this across a whole model and returns saved state that restoreModel puts
 * back, after which a second bake must give the same texture and coordinates.
 */
#include "models/color_bake.h"
#include "models/color_bake_mesh.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const Color white{255, 255, 255, 255};

// `triangles` separate triangles, triangle t with every corner coloured (t + 1, 0, 0).
Models::Mesh flatTriangles(int triangles) {
    Models::Mesh mesh;
    // There are no indices, so triangle t is vertices 3t to 3t + 2. Vertex v sits at (v, 0, 0)
    // with red v / 3 + 1, giving the triangles distinct reds from 1 upwards.
    mesh.vertexCount = triangles * 3;
    mesh.triangleCount = triangles;
    for (int v = 0; v < mesh.vertexCount; ++v) {
        mesh.positions.insert(mesh.positions.end(), {float(v), 0, 0});
        mesh.colors.insert(mesh.colors.end(), {uint8_t(v / 3 + 1), 0, 0, 255});
    }
    return mesh;
}

std::vector<Color> sortedColors(const Models::Mesh& mesh) {
    std::vector<Color> colors;
    // Takes each triangle's single colour under a white material, with vertex colours read as
    // linear. std::unique needs the sort to have put equal colours side by side, so the result is
    // the distinct palette in colorBefore order.
    for (int t = 0; t < mesh.triangleCount; ++t) colors.push_back(ColorBake::triangleColor(mesh, t, white, true).color);
    std::sort(colors.begin(), colors.end(), ColorBake::colorBefore);
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    return colors;
}

TEST(ColorBake, PaletteSizeTable) {
    struct Case {
        int colors;
        int width, height;
    };
    // The table fits 4-pixel cells on a grid ceil(sqrt(n)) cells wide: 5 colours fill 3 by 2
    // cells, 12 by 8 pixels, and 17 fill 5 by 4 cells, 20 by 16 pixels.
    for (const Case& c : std::vector<Case>{{1, 4, 4}, {5, 12, 8}, {9, 12, 12}, {17, 20, 16}}) {
        SCOPED_TRACE(c.colors);
        const Models::Mesh mesh = flatTriangles(c.colors);
        const std::vector<Color> colors = sortedColors(mesh);
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = ColorBake::paletteImage(colors, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The last cell repeats the last colour.
        EXPECT_EQ(pixels[pixels.size() - 4], colors.back().r);
    }
}

TEST(ColorBake, OneColourSamplesTheMiddle) {
    Models::Mesh mesh = flatTriangles(1);
    const Models::Mesh baked = ColorBake::rebuildBakedMesh(mesh, sortedColors(mesh), white, true);
    // One triangle gives three vertices of two floats each, and with a single palette cell every
    // coordinate is that cell's centre, 0.5.
    ASSERT_EQ(baked.texcoords.size(), 6u);
    for (float t : baked.texcoords) EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(baked.colors.empty());
}

TEST(ColorBake, CornerColourTable) {
    struct Case {
        const char* name;
        Color vertex;
        Color material;
        bool linear;
        Color expected;
    };
    // 128 under a white material survives the sRGB decode and re-encode. Read as linear, 128 / 255
    // = 0.502 encodes to about 0.737, which is 188. Alpha takes no curve: 128 * 128 / 255 = 64.25,
    // stored as 64.
    const std::vector<Case> cases = {
        {"sRGB round trip keeps the value", {128, 128, 128, 255}, white, false, {128, 128, 128, 255}},
        {"linear vertex colour is encoded", {128, 128, 128, 255}, white, true, {188, 188, 188, 255}},
        {"alpha multiplied plainly", {255, 255, 255, 128}, {255, 255, 255, 128}, false, {255, 255, 255, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Models::Mesh mesh;
        mesh.vertexCount = 1;
        mesh.colors = {c.vertex.r, c.vertex.g, c.vertex.b, c.vertex.a};
        EXPECT_EQ(ColorBake::multiplyColorLinear(mesh, 0, c.material, c.linear), c.expected);
    }
}

TEST(ColorBake, DifferingCornersAverageAndSplit) {
    Models::Mesh mesh;
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    mesh.positions.assign(9, 0.0f);
    mesh.colors = {10, 0, 0, 255, 11, 0, 0, 255, 11, 0, 0, 255};
    // Corners 10, 11 and 11 average 32 / 3 = 10.67, which rounds to 11, and the triangle is
    // flagged because its corners differ.
    const ColorBake::TriangleColor tc = ColorBake::triangleColor(mesh, 0, white, false);
    EXPECT_EQ(tc.color, (Color{11, 0, 0, 255}));
    EXPECT_TRUE(tc.cornersDiffer);
}

TEST(ColorBake, IndexedCubeOfEightColoursSplitsInto36Vertices) {
    Models::Mesh cube;
    cube.vertexCount = 8;
    for (int v = 0; v < 8; ++v) {
        cube.positions.insert(cube.positions.end(), {float(v & 1), float((v >> 1) & 1), float(v >> 2)});
        cube.colors.insert(cube.colors.end(), {uint8_t(30 * v), uint8_t(255 - 30 * v), 0, 255});
    }
    // Each face is two triangles, 36 indices in all. Corners carry different colours, so each
    // triangle gets its own three vertices, 12 * 3 = 36, and the index list is dropped.
    cube.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    cube.triangleCount = 12;
    const std::vector<Color> colors = sortedColors(cube);
    const Models::Mesh baked = ColorBake::rebuildBakedMesh(cube, colors, white, true);
    EXPECT_EQ(baked.vertexCount, 36);
    EXPECT_EQ(baked.triangleCount, 12);
    EXPECT_TRUE(baked.indices.empty());
    EXPECT_EQ(baked.positions.size(), 36u * 3);
    // Each triangle's three vertices share one texture coordinate.
    for (int t = 0; t < 12; ++t) {
        // Within a triangle's six floats, 0 and 4 are the u of its first and third vertices, and 1
        // and 5 their v.
        EXPECT_EQ(baked.texcoords[size_t(t) * 6], baked.texcoords[size_t(t) * 6 + 4]);
        EXPECT_EQ(baked.texcoords[size_t(t) * 6 + 1], baked.texcoords[size_t(t) * 6 + 5]);
    }
    // Baking is a pure function of the mesh.
    const Models::Mesh again = ColorBake::rebuildBakedMesh(cube, colors, white, true);
    EXPECT_EQ(std::vector<float>(again.texcoords.begin(), again.texcoords.end()),
              std::vector<float>(baked.texcoords.begin(), baked.texcoords.end()));
}

TEST(ColorBake, CornerOutsideTheVerticesAddsNothing) {
    Models::Mesh mesh = flatTriangles(2);
    // Index 99 is past the 6 vertices, so triangle 1 is unusable and left out. Vertex 3 belongs to
    // no kept triangle, so its u at float 6 stays 0.
    mesh.indices = {0, 1, 2, 3, 4, 99};
    EXPECT_FALSE(ColorBake::triangleColor(mesh, 1, white, true).usable);
    const Models::Mesh baked = ColorBake::rebuildBakedMesh(mesh, sortedColors(mesh), white, true);
    EXPECT_EQ(baked.vertexCount, 6);  // unsplit: every vertex stays
    EXPECT_EQ(baked.texcoords[3 * 2], 0.0f);  // vertex 3 used by no kept triangle
}

}  // namespace

namespace {

// Three materials: 0 and 2 coloured by their meshes, 1 unused.
Models::Model threeMaterialModel() {
    Models::Model model;
    model.materials = {Models::defaultMaterial(), Models::defaultMaterial(), Models::defaultMaterial()};
    // Material 2 also gets a red albedo colour; the bake sets it to white, and restore puts the
    // red back.
    model.materials[0].maps[MapSlot::Albedo].texture = 0;
    model.materials[2].maps[MapSlot::Albedo].texture = 0;
    model.materials[2].maps[MapSlot::Albedo].color = Color{255, 0, 0, 255};
    // Mesh 0 has 5 triangles and 15 vertices, so its material gets 5 palette colours and a texture
    // 12 pixels wide; mesh 1 has one triangle.
    model.meshes = {flatTriangles(5), flatTriangles(1)};
    model.meshMaterial = {0, 2};
    return model;
}

TEST(ColorBakeModel, BakeRestoreBakeIsIdentical) {
    Models::Model model = threeMaterialModel();
    const std::vector<std::string> rows = {"Body"};
    // rows names material 0, giving "Body - Colors". Material 2 has no name in rows and is
    // labelled by its index, and unused material 1 gets no texture.
    ColorBake::BakeResult first = ColorBake::bakeModel(model, rows, false);
    ASSERT_TRUE(first.saved);
    ASSERT_EQ(first.textures.size(), 2u);
    EXPECT_EQ(first.textures[0].name, "Body - Colors");
    EXPECT_EQ(first.textures[1].name, "Material 2 - Colors");
    EXPECT_EQ(first.textures[0].width, 12);
    EXPECT_TRUE(model.meshes[0].colors.empty());
    EXPECT_EQ(model.materials[2].maps[MapSlot::Albedo].color, (Color{255, 255, 255, 255}));
    const std::vector<float> bakedUv(model.meshes[0].texcoords.begin(), model.meshes[0].texcoords.end());

    // restoreModel consumes the saved state, leaving first.saved empty, and puts back the 60
    // colour bytes of mesh 0 and the red albedo.
    ColorBake::restoreModel(model, first.saved);
    EXPECT_FALSE(first.saved);
    EXPECT_EQ(model.meshes[0].colors.size(), 15u * 4);
    EXPECT_EQ(model.materials[2].maps[MapSlot::Albedo].color, (Color{255, 0, 0, 255}));

    // Rebaking the restored model must match the first bake pixel for pixel and coordinate for
    // coordinate.
    const ColorBake::BakeResult second = ColorBake::bakeModel(model, rows, false);
    ASSERT_EQ(second.textures.size(), 2u);
    EXPECT_EQ(second.textures[1].pixels, first.textures[1].pixels);
    EXPECT_EQ(second.textures[0].pixels, first.textures[0].pixels);
    EXPECT_EQ(std::vector<float>(model.meshes[0].texcoords.begin(), model.meshes[0].texcoords.end()), bakedUv);
}

TEST(ColorBakeModel, RefusedWithoutChange) {
    Models::Model textured = threeMaterialModel();
    // Giving material 1 texture 42 makes the bake refuse even though no mesh uses material 1;
    // nothing is saved, and mesh 0 keeps its colours.
    textured.materials[1].maps[MapSlot::Albedo].texture = 42;
    EXPECT_FALSE(ColorBake::bakeModel(textured, {}, false).saved);
    EXPECT_EQ(textured.meshes[0].colors.size(), 15u * 4);

    Models::Model empty;
    empty.materials = {Models::defaultMaterial()};
    // A model with no meshes is refused too.
    EXPECT_FALSE(ColorBake::bakeModel(empty, {}, false).saved);
    std::shared_ptr<ColorBake::Saved> none;
    ColorBake::restoreModel(empty, none);  // harmless without a bake
}

}  // namespace
