// One FBX material part (the triangles of one node's mesh that share a
// material) as a Mesh in world space: every corner transformed by the node's
// geometry-to-world matrix, triangles turned round when that matrix mirrors,
// and identical corners shared through 16-bit indices while they fit.
#pragma once

#include <cstdint>
#include <vector>

#include "models/fbx_space.h"
#include "models/model.h"

struct aiMesh;

namespace FbxMesh {

// The unit triangles are collected in; two corners are one vertex exactly
// when their 36 bytes are equal.
struct Corner {
    float position[3];
    float normal[3];
    float texcoord[2];
    uint8_t color[4];
};
static_assert(sizeof(Corner) == 36, "a corner is compared byte by byte");

// The most vertices an indexed mesh may have.
constexpr size_t maxIndexedVertices = 65535;

// A mesh of the corners, every three a triangle. With 1 to 65535 distinct
// corners it is indexed: the distinct corners in the order first met and one
// index per corner. Otherwise one vertex per corner, in corner order.
// Positions, normals and texture coordinates always; colours only with
// `withColors`; no tangents or second texture coordinates.
Models::Mesh meshFromCorners(const std::vector<Corner>& corners, bool withColors);

// The triangles of one material part. Corner order 0, 1, 2, or 0, 2, 1 when
// the matrix's linear part has a negative determinant. Normals go through
// the normal matrix and are normalised (a length of 2^-511 or less gives
// zero); texture coordinates are (u, 1 - v) of the first set; a part without
// colours holds white and makes no colour array. Faces that are not
// triangles (points, lines) are skipped. False when no triangle is left.
bool convertFbxMeshes(const aiMesh& part, const FbxSpace::Affine& geometryToWorld, Models::Mesh& out);

}  // namespace FbxMesh
