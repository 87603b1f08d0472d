/*
 * Computes each corner's colour as material times vertex colour in linear light and reduces each
 * triangle to one colour. It lays a material's distinct colours out as a near-square grid of
 * 4x4-texel cells and rebuilds a mesh so that each triangle's corners sample its colour's cell.
 * rebuildBakedMesh keeps the original vertices when every triangle has one colour on all its
 * corners, and otherwise gives each kept triangle three vertices of its own.
 */
#include "models/color_bake_mesh.h"

#include <algorithm>
#include <cmath>

namespace ColorBake {

namespace {

// The sRGB transfer curves on values in 0..1.
float srgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float linearToSrgb(float x) { return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f; }
// Clamps to 0..1 and rounds to nearest: 0.5 gives 128.
uint8_t toByte(float x) { return uint8_t(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }

template <typename Array>
void copyMapped(const Array& from, Array& to, size_t perVertex, const std::vector<uint32_t>& mapping) {
    if (from.empty()) return;
    to.assign(mapping.size() * perVertex, 0);
    for (size_t i = 0; i < mapping.size(); ++i)
        std::copy_n(from.begin() + long(size_t(mapping[i]) * perVertex), perVertex, to.begin() + long(i * perVertex));
}

}  // namespace

bool colorBefore(const Color& a, const Color& b) {
    if (a.r != b.r) return a.r < b.r;
    if (a.g != b.g) return a.g < b.g;
    if (a.b != b.b) return a.b < b.b;
    return a.a < b.a;
}

PaletteGrid paletteGrid(int colorCount) {
    PaletteGrid grid;
    // Example: 5 colours give ceil(sqrt 5) = 3 columns and (5+2)/3 = 2 rows; 0 colours give a 1x1
    // grid.
    grid.columns = std::max(1, int(std::ceil(std::sqrt(double(colorCount)))));
    grid.rows = (colorCount + grid.columns - 1) / grid.columns;
    grid.rows = std::max(1, grid.rows);
    return grid;
}

std::vector<uint8_t> paletteImage(const std::vector<Color>& colors, int& width, int& height) {
    const int n = int(colors.size());
    const PaletteGrid grid = paletteGrid(n);
    width = 4 * grid.columns;
    height = 4 * grid.rows;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The cell index is x/4 plus columns times y/4, capped at the last colour so unused
            // cells repeat it; this needs at least one colour.
            const Color c = colors[size_t(std::min(n - 1, x / 4 + grid.columns * (y / 4)))];
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return pixels;
}

void cellCentre(const PaletteGrid& grid, int index, float& u, float& v) {
    // Example: index 4 in a 3x2 grid is column 1, row 1, giving u = 1.5/3 = 0.5 and v = 1.5/2 =
    // 0.75.
    u = (float(index % grid.columns) + 0.5f) / float(grid.columns);
    v = (float(index / grid.columns) + 0.5f) / float(grid.rows);
}

Color multiplyColorLinear(const Models::Mesh& mesh, int vertex, Color material, bool linear) {
    // Vertex colours are used only when the array covers this vertex; otherwise each channel
    // counts as 1, opaque white.
    const bool hasColors = mesh.colors.size() >= size_t(vertex + 1) * 4;
    const uint8_t* vc = hasColors ? &mesh.colors[size_t(vertex) * 4] : nullptr;
    const uint8_t materialChannels[3] = {material.r, material.g, material.b};
    uint8_t out[3];
    for (int i = 0; i < 3; ++i) {
        float c = vc ? vc[i] / 255.0f : 1.0f;
        if (!linear) c = srgbToLinear(c);
        // The material byte is multiplied in without conversion, and the product goes through
        // linearToSrgb; with a white material, the sRGB vertex byte 128 comes back as 128.
        out[i] = toByte(linearToSrgb(materialChannels[i] * c / 255.0f));
    }
    // Alpha is multiplied directly, with no transfer curve.
    const float alpha = material.a * (vc ? vc[3] / 255.0f : 1.0f) / 255.0f;
    return Color{out[0], out[1], out[2], toByte(alpha)};
}

TriangleColor triangleColor(const Models::Mesh& mesh, int triangle, Color material, bool linear) {
    TriangleColor result;
    for (int c = 0; c < 3; ++c) {
        const size_t corner = size_t(triangle) * 3 + size_t(c);
        // Without indices, corner n is vertex n; an index past the end of the list becomes the
        // largest uint32, which the check below rejects.
        result.corners[c] = mesh.indices.empty() ? uint32_t(corner)
                            : corner < mesh.indices.size() ? mesh.indices[corner] : uint32_t(-1);
        // Any corner outside the vertex range makes the triangle unusable, and both bake passes
        // skip it.
        if (mesh.vertexCount <= 0 || result.corners[c] >= uint32_t(mesh.vertexCount)) return result;
    }
    result.usable = true;
    Color colors[3];
    for (int c = 0; c < 3; ++c) colors[c] = multiplyColorLinear(mesh, int(result.corners[c]), material, linear);
    if (colors[0] == colors[1] && colors[1] == colors[2]) {
        result.color = colors[0];
        return result;
    }
    result.cornersDiffer = true;
    // Rounded mean per channel: 10, 11 and 13 give (34+1)/3 = 11.
    auto mean = [](int a, int b, int c) { return uint8_t((a + b + c + 1) / 3); };
    result.color = Color{mean(colors[0].r, colors[1].r, colors[2].r), mean(colors[0].g, colors[1].g, colors[2].g),
                         mean(colors[0].b, colors[1].b, colors[2].b), mean(colors[0].a, colors[1].a, colors[2].a)};
    return result;
}

Models::Mesh rebuildBakedMesh(const Models::Mesh& mesh, const std::vector<Color>& sortedColors, Color material,
                              bool linear) {
    std::vector<TriangleColor> kept;
    bool split = false;
    for (int t = 0; t < mesh.triangleCount; ++t) {
        const TriangleColor tc = triangleColor(mesh, t, material, linear);
        if (!tc.usable) continue;
        split = split || tc.cornersDiffer;
        kept.push_back(tc);
    }

    Models::Mesh out;
    std::vector<uint32_t> mapping;
    // A split mesh gets three new vertices for each kept triangle, in triangle order, and no index
    // list; unusable triangles are dropped.
    if (split) {
        for (const TriangleColor& tc : kept) mapping.insert(mapping.end(), tc.corners, tc.corners + 3);
        out.vertexCount = int(mapping.size());
        out.triangleCount = int(kept.size());
    } else {
        // Unsplit, the vertices keep their numbers and the index list is copied up to
        // triangleCount triangles, so unusable triangles stay in it.
        mapping.resize(size_t(std::max(0, mesh.vertexCount)));
        for (size_t i = 0; i < mapping.size(); ++i) mapping[i] = uint32_t(i);
        out.vertexCount = mesh.vertexCount;
        out.triangleCount = mesh.triangleCount;
        if (!mesh.indices.empty())
            out.indices.assign(mesh.indices.begin(),
                               mesh.indices.begin() + long(std::min(mesh.indices.size(), size_t(mesh.triangleCount) * 3)));
    }
    copyMapped(mesh.positions, out.positions, 3, mapping);
    copyMapped(mesh.texcoords2, out.texcoords2, 2, mapping);
    copyMapped(mesh.normals, out.normals, 3, mapping);
    copyMapped(mesh.tangents, out.tangents, 4, mapping);
    copyMapped(mesh.boneIds, out.boneIds, 4, mapping);
    copyMapped(mesh.boneWeights, out.boneWeights, 4, mapping);
    copyMapped(mesh.animPositions, out.animPositions, 3, mapping);
    copyMapped(mesh.animNormals, out.animNormals, 3, mapping);
    out.boneCount = mesh.boneCount;

    const PaletteGrid grid = paletteGrid(std::max<int>(1, int(sortedColors.size())));
    // Texcoords start at 0, so a vertex that no kept triangle reaches samples the corner of the
    // first cell.
    out.texcoords.assign(size_t(out.vertexCount) * 2, 0.0f);
    for (size_t k = 0; k < kept.size(); ++k) {
        const auto found = std::lower_bound(sortedColors.begin(), sortedColors.end(), kept[k].color, colorBefore);
        // A colour not found in sortedColors falls back to cell 0.
        const int index = found != sortedColors.end() && *found == kept[k].color ? int(found - sortedColors.begin()) : 0;
        float u, v;
        cellCentre(grid, index, u, v);
        for (int c = 0; c < 3; ++c) {
            // Unsplit, each kept triangle's colour equals the colour of each of its corners, so
            // triangles sharing a vertex all write the same cell to it.
            const size_t vertex = split ? k * 3 + size_t(c) : kept[k].corners[c];
            out.texcoords[vertex * 2] = u;
            out.texcoords[vertex * 2 + 1] = v;
        }
    }
    return out;
}

}  // namespace ColorBake
