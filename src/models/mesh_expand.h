// Rebuilding a mesh without indices: the one way a mesh whose indices do not
// fit in 16 bits, or whose winding must turn, is made safe to draw.
#pragma once

#include <cstdint>
#include <vector>

#include "models/model.h"

namespace Models {

// Vertex j of the result is vertex indices[j] of the mesh, for every vertex
// array it has; the result has no indices, no animated arrays and the same
// bone count. False, with the mesh unchanged, when an index is not below the
// vertex count.
bool expandMeshByIndices(Mesh& mesh, const std::vector<uint32_t>& indices);

}  // namespace Models
