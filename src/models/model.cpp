/*
 * Helpers over the CPU-side model record: the default material, a map's texture test, clearing a
 * mesh, and the two checks a loaded model must pass.
 */
#include "models/model.h"

#include <cmath>

namespace Models {

Material defaultMaterial() {
    Material material;
    material.maps[MapSlot::Albedo].texture = defaultTextureId;
    material.maps[MapSlot::Albedo].color = Color{255, 255, 255, 255};
    material.maps[MapSlot::Metalness].color = Color{255, 255, 255, 255};
    return material;
}

// Both 0 and defaultTextureId count as no texture of the map's own.
bool mapHasTexture(const MaterialMap& map) { return map.texture != 0 && map.texture != defaultTextureId; }

void freeMeshArrays(Mesh& mesh) { mesh = Mesh{}; }

bool hasVertexData(const Model& model) {
    for (const Mesh& mesh : model.meshes)
        if (mesh.vertexCount > 0 && !mesh.positions.empty()) return true;
    return false;
}

bool hasFinitePositions(const Model& model) {
    // A model with no meshes or no positions passes.
    for (const Mesh& mesh : model.meshes)
        for (float value : mesh.positions)
            if (!std::isfinite(value)) return false;
    return true;
}

}  // namespace Models
