#include "models/model.h"

#include <cmath>

namespace Models {

Material defaultMaterial() {
    Material material;
    material.maps[MapAlbedo].texture = Texture2D{defaultTextureId, 1, 1, 1, PixelFormat::Rgba8};
    material.maps[MapAlbedo].color = Color{255, 255, 255, 255};
    material.maps[MapMetalness].color = Color{255, 255, 255, 255};
    return material;
}

bool mapHasTexture(const MaterialMap& map) { return map.texture.id != 0 && map.texture.id != defaultTextureId; }

void freeMeshArrays(Mesh& mesh) { mesh = Mesh{}; }

bool hasVertexData(const Model& model) {
    for (const Mesh& mesh : model.meshes)
        if (mesh.vertexCount > 0 && !mesh.positions.empty()) return true;
    return false;
}

bool hasFinitePositions(const Model& model) {
    for (const Mesh& mesh : model.meshes)
        for (float value : mesh.positions)
            if (!std::isfinite(value)) return false;
    return true;
}

}  // namespace Models
