// The rebuilt glTF 2.0 export: a new asset made from the loaded model and
// the processed textures alone (one node, one mesh, a primitive per mesh,
// base colour, normal, occlusion and emission textures with nearest
// filtering), as one GLB or as a text glTF with its ".bin" and PNG files.
// What it cannot carry (skins, animations, hierarchy, metal/roughness maps,
// ...) is left out; the source file is never read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "export/model_export_input.h"
#include "io/engine_import.h"

namespace GltfRebuild {

// One texture image the rebuild writes.
struct GltfTextureFile {
    int materialIndex = 0;
    MapSlot mapType = MapSlot::Albedo;  // albedo, normal, occlusion or emission
    const Image* image = nullptr;  // owned by the texture entry
    std::string fileName;          // "....png"
    EngineImport::TextureKind textureKind = EngineImport::TextureKind::Color;
};

// (materialIndex, mapType) -> index in "textures".
using TextureLookup = std::map<std::pair<int, MapSlot>, int>;

// Writes a GLB (`binary`) or a text glTF with its ".bin", images and engine
// import files at `path`. A failure that wrote nothing when the model has no
// exportable mesh, the scale is not 1, 2, 4 or 8, a texture cannot be scaled
// or encoded, or the GLB would pass the 32-bit container limits; else the
// failed write's, which names the side file (image, import file, ".bin")
// when it was not the file at `path`.
WriteResult writeGltfRebuild(const ModelExport::Input& input, const std::string& path, bool binary, int scale);

// The first enabled, valid texture of each (material, albedo, normal,
// occlusion or emission map), in list
// order, with its file name (templated, else stem + "_tex" + n + ".png").
std::vector<GltfTextureFile> planGltfTextureFiles(const ModelExport::Input& input, const std::string& stem,
                                                  ExportSize exportSize);

// The texture index for the pair, -1 when none.
int findTextureIndex(const TextureLookup& lookup, int materialIndex, MapSlot mapType);

// sRGB to linear in single precision (c / 12.92 up to 0.04045).
float srgbToLinear(float c);

// The mesh has colours, vertices, and some colour byte below 255.
bool hasNonWhiteColors(const Models::Mesh& mesh);

std::string toForwardSlashes(std::string text);

}  // namespace GltfRebuild
