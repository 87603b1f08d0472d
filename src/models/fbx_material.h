// An FBX material as a model Material: the diffuse colour of map 0 and up
// to six texture maps, each image decoded into the load's DeferredImageList
// or listed as missing. Names written in the file are looked for inside the
// model's folder tree only (Models::findTextureFile); an absolute name is
// opened only when it lies inside that folder.
#pragma once

#include <string>
#include <vector>

#include "models/deferred_images.h"
#include "models/model.h"

struct aiScene;
struct aiMaterial;

namespace FbxMaterial {

// The default material with map 0 coloured by the PBR base colour, else the
// classic diffuse colour (as the reader gives it, times the diffuse factor),
// else white; each channel clamped to 0..1 and rounded, alpha 255. Then the
// maps: 0 albedo (PBR base colour, else classic diffuse texture), 2 normal
// (PBR, else classic), 5 emission (PBR, else classic), 3 roughness,
// 1 metalness, 4 occlusion.
Models::Material convertFbxMaterial(const aiScene& scene, const aiMaterial& material, const std::string& modelFolder,
                                    std::vector<std::string>& missing, Models::DeferredImageList& images);

// Sets one map from the texture named `name`: an image stored in the file is
// decoded by the name's extension (".png" when it has none); any other is
// found with findTextureFile, else taken as the absolute file it names when
// that lies inside the model folder. A texture that is neither found nor
// decoded adds its label to `missing` once: the name's last component, or
// "embedded image" when the name is empty.
void loadFbxTexture(Models::Material& material, int slot, const aiScene& scene, const std::string& name,
                    const std::string& modelFolder, std::vector<std::string>& missing,
                    Models::DeferredImageList& images);

// `name` (backslashes read as slashes) when it is an absolute path of an
// existing regular file inside `modelFolder`, symbolic links resolved; else "".
std::string absoluteFileInsideFolder(const std::string& modelFolder, const std::string& name);

}  // namespace FbxMaterial
