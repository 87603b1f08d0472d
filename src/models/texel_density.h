// The geometric half of texel density: per material, the model's surface
// area in world units and the area the same triangles cover in texture
// space (the whole texture is 1).
#pragma once

#include <vector>

#include "models/model.h"

namespace Models {

struct MaterialArea {
    double worldArea = 0.0;
    double uvArea = 0.0;
};

// One record per material of the model. Meshes without positions or texture
// coordinates, or with a material outside the list, add nothing; triangles
// with a corner beyond the vertex count are skipped.
std::vector<MaterialArea> computeTexelDensity(const Model& model);

}  // namespace Models
