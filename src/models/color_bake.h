// The colour bake of a model without textures, on the model record alone:
// each material's distinct triangle colours become a small palette image,
// and every mesh is rebuilt to sample it. `Saved` keeps what the bake
// replaced (the pre-bake meshes and map colours and textures) and owns those
// meshes, so dropping it, by restore or with the document, frees them. The
// GPU uploads and the document's texture entries are the caller's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "models/color_bake_mesh.h"
#include "models/model.h"

namespace ColorBake {

struct Saved {
    std::vector<Models::Mesh> meshes;  // by mesh index, as before the bake
    std::vector<Color> mapColors;      // per material; white where unchanged
    std::vector<TextureId> mapTextures;  // per material; zero where unchanged
    std::vector<int> bakedMaterials;     // the materials given a palette texture
};

struct BakedTexture {
    int material = 0;
    std::string name;  // the material row's name or "Material N", then " - Colors"
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA
};

struct BakeResult {
    std::shared_ptr<Saved> saved;
    std::vector<BakedTexture> textures;  // in material order
};

// Bakes in place. Refused (nothing changed, saved null) for a model without
// meshes or materials, with a textured map 0, or without any colour.
// `rowNames[m]` names material m when present and not empty.
BakeResult bakeModel(Models::Model& model, const std::vector<std::string>& rowNames, bool linear);

// Puts the saved meshes and map colours and textures back; the baked meshes
// are freed. Harmless with a null `saved`.
void restoreModel(Models::Model& model, std::shared_ptr<Saved>& saved);

}  // namespace ColorBake
