/*
 * Converts one reader mesh part into a Models::Mesh. Each corner of each valid triangle is moved
 * into world space, and its normal is renormalised, its V coordinate flipped and its colour turned
 * into bytes. The winding is reversed when the transform mirrors. meshFromCorners then merges
 * corners with identical bytes into 16-bit indexed vertices, or emits one vertex per corner when
 * too many corners are distinct.
 */
#include "models/fbx_mesh.h"

#include <assimp/mesh.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/color_math.h"

namespace FbxMesh {

namespace {

// Corners are compared by their raw bytes, so two corners merge only when every field matches bit
// for bit. For example, 0.0 and -0.0 stay separate. The views point into `corners`, which outlives
// the map.
std::string_view cornerBytes(const Corner& corner) {
    return std::string_view(reinterpret_cast<const char*>(&corner), sizeof(Corner));
}

void appendVertex(Models::Mesh& mesh, const Corner& c, bool withColors) {
    mesh.positions.insert(mesh.positions.end(), {c.position[0], c.position[1], c.position[2]});
    mesh.normals.insert(mesh.normals.end(), {c.normal[0], c.normal[1], c.normal[2]});
    mesh.texcoords.insert(mesh.texcoords.end(), {c.texcoord[0], c.texcoord[1]});
    if (withColors) mesh.colors.insert(mesh.colors.end(), {c.color[0], c.color[1], c.color[2], c.color[3]});
}

void reserveVertices(Models::Mesh& mesh, size_t count, bool withColors) {
    mesh.positions.reserve(count * 3);
    mesh.normals.reserve(count * 3);
    mesh.texcoords.reserve(count * 2);
    if (withColors) mesh.colors.reserve(count * 4);
}

}  // namespace

// Every three corners make one triangle, whether or not indexing succeeds.
Models::Mesh meshFromCorners(const std::vector<Corner>& corners, bool withColors) {
    Models::Mesh mesh;
    mesh.triangleCount = int(corners.size() / 3);
    // The first index of each distinct corner, in the order first met.
    std::unordered_map<std::string_view, uint16_t> seen;
    std::vector<uint32_t> unique;
    Models::VertexArray<uint16_t> indices;
    indices.reserve(corners.size());
    // An empty corner list skips indexing and yields a mesh with zero vertices.
    bool indexed = !corners.empty();
    for (size_t i = 0; i < corners.size() && indexed; ++i) {
        // A new corner is tagged with the next unique index; a repeated corner gets back the index
        // stored at its first appearance.
        auto [at, added] = seen.try_emplace(cornerBytes(corners[i]), uint16_t(unique.size()));
        if (added) {
            // Once one more distinct corner would pass maxIndexedVertices, indexing is abandoned
            // and the partial index list is discarded.
            if (unique.size() == maxIndexedVertices) {
                indexed = false;
                break;
            }
            unique.push_back(uint32_t(i));
        }
        indices.push_back(at->second);
    }
    if (indexed) {
        reserveVertices(mesh, unique.size(), withColors);
        // Vertices are written in first-met order, so index n names the nth distinct corner.
        for (uint32_t first : unique) appendVertex(mesh, corners[first], withColors);
        mesh.vertexCount = int(unique.size());
        mesh.indices = std::move(indices);
    } else {
        reserveVertices(mesh, corners.size(), withColors);
        for (const Corner& corner : corners) appendVertex(mesh, corner, withColors);
        mesh.vertexCount = int(corners.size());
    }
    return mesh;
}

bool convertFbxMeshes(const aiMesh& part, const FbxSpace::Affine& geometryToWorld, Models::Mesh& out) {
    if (!part.mVertices || !part.mFaces) return false;
    size_t triangles = 0;
    for (unsigned f = 0; f < part.mNumFaces; ++f) triangles += part.mFaces[f].mNumIndices == 3 ? 1 : 0;
    // A vertex count has to fit an int.
    if (triangles == 0 || triangles > size_t(INT_MAX) / 3) return false;

    const FbxSpace::Linear normalMatrix = FbxSpace::normalMatrix(geometryToWorld);
    // A negative determinant turns the faces inside out, so corners 1 and 2 are swapped below to
    // keep the front face.
    const bool mirrored = FbxSpace::linearDeterminant(geometryToWorld) < 0.0;
    const bool hasNormals = part.mNormals != nullptr;
    const bool hasTexcoords = part.mTextureCoords[0] != nullptr;
    const bool hasColors = part.mColors[0] != nullptr;
    // A transformed normal no longer than 2^-511 is not divided and stays zero, as Corner{} left
    // it.
    const double tinyLength = std::ldexp(1.0, -511);

    std::vector<Corner> corners;
    corners.reserve(triangles * 3);
    auto cornerOf = [&](unsigned v) {
        Corner c{};
        const aiVector3D& p = part.mVertices[v];
        const auto world = FbxSpace::transformPoint(geometryToWorld, {p.x, p.y, p.z});
        for (int k = 0; k < 3; ++k) c.position[k] = float(world[k]);
        if (hasNormals) {
            const aiVector3D& n = part.mNormals[v];
            const auto d = FbxSpace::transformDirection(normalMatrix, {n.x, n.y, n.z});
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (length > tinyLength)
                for (int k = 0; k < 3; ++k) c.normal[k] = float(d[k] / length);
        }
        if (hasTexcoords) {
            const aiVector3D& t = part.mTextureCoords[0][v];
            c.texcoord[0] = t.x;
            // V is flipped so that 0 lies at the image's top edge.
            c.texcoord[1] = 1.0f - t.y;
        }
        if (hasColors) {
            const aiColor4D& k = part.mColors[0][v];
            c.color[0] = unitToByte(k.r);
            c.color[1] = unitToByte(k.g);
            c.color[2] = unitToByte(k.b);
            c.color[3] = unitToByte(k.a);
        } else {
            // Without vertex colours every corner carries opaque white, so the colour bytes never
            // separate corners that would otherwise merge.
            std::memset(c.color, 255, sizeof c.color);
        }
        return c;
    };
    for (unsigned f = 0; f < part.mNumFaces; ++f) {
        const aiFace& face = part.mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices) continue;
        const unsigned order[3] = {0, mirrored ? 2u : 1u, mirrored ? 1u : 2u};
        bool inside = true;
        // All three indices must be in range, otherwise the whole face is dropped.
        for (unsigned k : order) inside = inside && face.mIndices[k] < part.mNumVertices;
        if (!inside) continue;
        for (unsigned k : order) corners.push_back(cornerOf(face.mIndices[k]));
    }
    // Returns false when every face was skipped, even though triangles were counted.
    if (corners.empty()) return false;
    out = meshFromCorners(corners, hasColors);
    return true;
}

}  // namespace FbxMesh
