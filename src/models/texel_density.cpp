/*
 * Sums, per material, the world-space area of each mesh's triangles after the model transform and
 * the area the same triangles cover in texture coordinates. A mesh finds its material through
 * meshMaterial, falling back to material 0 when it has no entry.
 */
#include "models/texel_density.h"

#include <algorithm>
#include <cmath>

namespace Models {

std::vector<MaterialArea> computeTexelDensity(const Model& model) {
    std::vector<MaterialArea> areas(model.materials.size());
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const Mesh& mesh = model.meshes[m];
        const int material = m < model.meshMaterial.size() ? model.meshMaterial[m] : 0;
        if (material < 0 || size_t(material) >= areas.size()) continue;
        if (mesh.positions.empty() || mesh.texcoords.empty()) continue;
        // Corners must lie below the smallest of the declared vertex count and what positions and
        // texcoords actually hold, so no index reads past either array.
        const size_t vertices = std::min({size_t(std::max(mesh.vertexCount, 0)), mesh.positions.size() / 3,
                                          mesh.texcoords.size() / 2});
        for (size_t t = 0; t < size_t(std::max(mesh.triangleCount, 0)); ++t) {
            size_t corner[3];
            bool inside = true;
            for (size_t k = 0; k < 3; ++k) {
                const size_t slot = t * 3 + k;
                if (!mesh.indices.empty()) {
                    if (slot >= mesh.indices.size()) {
                        inside = false;
                        break;
                    }
                    corner[k] = mesh.indices[slot];
                } else {
                    // Without indices, triangles are consecutive vertex triples.
                    corner[k] = slot;
                }
                inside = inside && corner[k] < vertices;
            }
            if (!inside) continue;
            Vec3 p[3];
            for (size_t k = 0; k < 3; ++k)
                p[k] = ModelMath::transformPoint(
                    Vec3{mesh.positions[corner[k] * 3], mesh.positions[corner[k] * 3 + 1], mesh.positions[corner[k] * 3 + 2]},
                    model.transform);
            const Vec3 ac{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
            const Vec3 ab{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
            const Vec3 cross{ac.y * ab.z - ac.z * ab.y, ac.z * ab.x - ac.x * ab.z, ac.x * ab.y - ac.y * ab.x};
            // Half the length of the cross product of two edges is the triangle's area; positions
            // are transformed first so any scale in model.transform is counted.
            const float world = std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z) * 0.5f;
            const float* a = &mesh.texcoords[corner[0] * 2];
            const float* b = &mesh.texcoords[corner[1] * 2];
            const float* c = &mesh.texcoords[corner[2] * 2];
            // The same area in 2D from texture coordinates, made positive since winding may flip:
            // UVs (0,0), (1,0), (0,1) give 0.5, half the whole texture.
            const float uv = std::fabs((c[1] - a[1]) * (b[0] - a[0]) - (b[1] - a[1]) * (c[0] - a[0])) * 0.5f;
            areas[size_t(material)].worldArea += double(world);
            areas[size_t(material)].uvArea += double(uv);
        }
    }
    return areas;
}

}  // namespace Models
