/*
 * Bakes a model without textures into one palette image per material and rebuilds every mesh so
 * that it samples its palette. The replaced meshes and albedo colour and texture are kept for
 * restoreModel. bakeModel first gathers each material's sorted, distinct triangle colours, then
 * swaps in the rebuilt meshes and sets each baked material's albedo colour to white. restoreModel
 * moves the saved state back and drops the Saved record.
 */
#include "models/color_bake.h"

#include <algorithm>

#include "platform/text.h"

namespace ColorBake {

namespace {

int meshMaterialOf(const Models::Model& model, size_t mesh) {
    // An empty meshMaterial list maps every mesh to material 0; a mesh past the end of a non-empty
    // list, or an index outside the materials, gives -1.
    const int index = model.meshMaterial.empty() ? 0 : mesh < model.meshMaterial.size() ? model.meshMaterial[mesh] : -1;
    return index >= 0 && size_t(index) < model.materials.size() ? index : -1;
}

}  // namespace

BakeResult bakeModel(Models::Model& model, const std::vector<std::string>& rowNames, bool linear) {
    BakeResult result;
    if (model.meshes.empty() || model.materials.empty()) return result;
    for (const Models::Material& material : model.materials)
        if (Models::mapHasTexture(material.maps[MapSlot::Albedo])) return result;

    const size_t materials = model.materials.size();
    std::vector<std::vector<Color>> colorsOf(materials);
    for (size_t m = 0; m < materials; ++m) {
        const Color materialColor = model.materials[m].maps[MapSlot::Albedo].color;
        std::vector<Color>& colors = colorsOf[m];
        for (size_t i = 0; i < model.meshes.size(); ++i) {
            const Models::Mesh& mesh = model.meshes[i];
            if (meshMaterialOf(model, i) != int(m) || mesh.positions.empty()) continue;
            for (int t = 0; t < mesh.triangleCount; ++t) {
                const TriangleColor tc = triangleColor(mesh, t, materialColor, linear);
                if (tc.usable) colors.push_back(tc.color);
            }
            // Sorting and deduplicating after each mesh keeps the list short and leaves it sorted
            // for the lower_bound lookup in rebuildBakedMesh.
            std::sort(colors.begin(), colors.end(), colorBefore);
            colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
        }
        if (colors.empty()) continue;
        BakedTexture texture;
        texture.material = int(m);
        const std::string base = m < rowNames.size() && !rowNames[m].empty() ? rowNames[m] : formatText("Material %zu", m);
        texture.name = base + " - Colors";
        texture.pixels = paletteImage(colors, texture.width, texture.height);
        result.textures.push_back(std::move(texture));
    }
    if (result.textures.empty()) return result;

    auto saved = std::make_shared<Saved>();
    // Entries for materials that are not baked stay white and 0; restoreModel writes back only the
    // materials listed in bakedMaterials.
    saved->mapColors.assign(materials, Color{255, 255, 255, 255});
    saved->mapTextures.assign(materials, 0);
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const int m = meshMaterialOf(model, i);
        // A mesh without a valid material gets an empty colour list, so all its triangles point at
        // cell 0.
        const std::vector<Color> none;
        const Color materialColor = m >= 0 ? model.materials[size_t(m)].maps[MapSlot::Albedo].color : Color{255, 255, 255, 255};
        Models::Mesh rebuilt = rebuildBakedMesh(model.meshes[i], m >= 0 ? colorsOf[size_t(m)] : none, materialColor, linear);
        // Every mesh is rebuilt, so saved->meshes lines up with model.meshes by index.
        saved->meshes.push_back(std::move(model.meshes[i]));
        model.meshes[i] = std::move(rebuilt);
    }
    for (const BakedTexture& texture : result.textures) {
        Models::MaterialMap& map = model.materials[size_t(texture.material)].maps[MapSlot::Albedo];
        saved->mapColors[size_t(texture.material)] = map.color;
        saved->mapTextures[size_t(texture.material)] = map.texture;
        // White, because the palette texels already include the material colour; the texture
        // itself is not set here.
        map.color = Color{255, 255, 255, 255};
        saved->bakedMaterials.push_back(texture.material);
    }
    result.saved = std::move(saved);
    return result;
}

void restoreModel(Models::Model& model, std::shared_ptr<Saved>& saved) {
    if (!saved) return;
    for (int m : saved->bakedMaterials) {
        // Materials past the end of the current list are skipped.
        if (size_t(m) >= model.materials.size()) continue;
        model.materials[size_t(m)].maps[MapSlot::Albedo].color = saved->mapColors[size_t(m)];
        model.materials[size_t(m)].maps[MapSlot::Albedo].texture = saved->mapTextures[size_t(m)];
    }
    // Meshes beyond the shorter of the two lists are left as they are.
    for (size_t i = 0; i < model.meshes.size() && i < saved->meshes.size(); ++i) model.meshes[i] = std::move(saved->meshes[i]);
    saved.reset();
}

}  // namespace ColorBake
