/*
 * Replaces an indexed mesh with one in which each index becomes its own vertex, copying that
 * vertex's values from every array present. expandMeshByIndices checks every index and array
 * length first, so gather never reads past an array, and the mesh is replaced only once the new
 * one is complete.
 */
#include "models/mesh_expand.h"

namespace Models {

namespace {

template <typename T>
VertexArray<T> gather(const VertexArray<T>& source, size_t perVertex, const std::vector<uint32_t>& indices) {
    VertexArray<T> out;
    // An empty source stays empty, so an absent array stays absent.
    if (source.empty()) return out;
    // Filled in one pass, without zeroing first.
    out.reserve(indices.size() * perVertex);
    // With perVertex 3 and indices {2, 0}, the output takes floats 6 to 8, then 0 to 2.
    for (uint32_t index : indices) {
        const T* vertex = source.data() + size_t(index) * perVertex;
        out.insert(out.end(), vertex, vertex + perVertex);
    }
    return out;
}

template <typename T>
bool holds(const VertexArray<T>& array, size_t perVertex, int vertexCount) {
    // An empty array passes, since it stands for an absent one.
    return array.empty() || array.size() >= size_t(vertexCount) * perVertex;
}

}  // namespace

bool expandMeshByIndices(Mesh& mesh, const std::vector<uint32_t>& indices) {
    for (uint32_t index : indices)
        if (index >= uint32_t(mesh.vertexCount)) return false;
    if (!holds(mesh.positions, 3, mesh.vertexCount) || !holds(mesh.texcoords, 2, mesh.vertexCount) ||
        !holds(mesh.texcoords2, 2, mesh.vertexCount) || !holds(mesh.normals, 3, mesh.vertexCount) ||
        !holds(mesh.tangents, 4, mesh.vertexCount) || !holds(mesh.colors, 4, mesh.vertexCount) ||
        !holds(mesh.boneIds, 4, mesh.vertexCount) || !holds(mesh.boneWeights, 4, mesh.vertexCount))
        return false;
    Mesh expanded;
    expanded.vertexCount = int(indices.size());
    expanded.triangleCount = int(indices.size() / 3);
    expanded.positions = gather(mesh.positions, 3, indices);
    expanded.texcoords = gather(mesh.texcoords, 2, indices);
    expanded.texcoords2 = gather(mesh.texcoords2, 2, indices);
    expanded.normals = gather(mesh.normals, 3, indices);
    expanded.tangents = gather(mesh.tangents, 4, indices);
    expanded.colors = gather(mesh.colors, 4, indices);
    expanded.boneIds = gather(mesh.boneIds, 4, indices);
    expanded.boneWeights = gather(mesh.boneWeights, 4, indices);
    expanded.boneCount = mesh.boneCount;
    mesh = std::move(expanded);
    return true;
}

}  // namespace Models
