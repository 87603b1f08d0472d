// An FBX material as a model Material: the diffuse colour of map 0 and up
// to six texture maps, each image decoded into the load's DeferredImageList
// or listed as missing. Reading the scene opens no file: it gives the
// textures each map names and the images stored in the file, so the reader
// may run where no file can be reached. Names written in the file are then
// looked for inside the model's folder tree only (Models::findTextureFile);
// an absolute name is opened only when it lies inside that folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/deferred_images.h"
#include "models/model.h"

struct aiScene;
struct aiMaterial;
struct aiTexture;

namespace FbxMaterial {

// What a material is read as, with no file opened: its name and the colour
// of map 0. Its textures are TextureUses.
struct MaterialRead {
    std::string name;  // as the file writes it (not yet checked for UTF-8)
    Color diffuse;
};

// A texture one map names, in the order the maps are filled.
struct TextureUse {
    int material = 0;  // among the file's materials
    int slot = 0;
    // For an image stored in the file, the name it is decoded by and listed
    // under when it fails (the image's own name when the map says "*N");
    // otherwise the name of the file as written.
    std::string name;
    int storedImage = -1;  // index into the stored images, -1 for a file
};

// The bytes of an image stored inside the FBX file, as compressed there;
// empty when stored as raw texels, which FBX files never hold.
struct StoredImage {
    std::vector<uint8_t> bytes;
};

// The colour of map 0: the PBR base colour, else the classic diffuse colour
// (as the reader gives it, times the diffuse factor), else white; each
// channel clamped to 0..1 and rounded, alpha 255.
Color diffuseColor(const aiMaterial& material);

// The material's name and colour; appends the textures of its maps: 0 albedo
// (PBR base colour, else classic diffuse texture), 2 normal (PBR, else
// classic), 5 emission (PBR, else classic), 3 roughness, 1 metalness,
// 4 occlusion. An image stored in the file is appended to `stored` once,
// however many maps use it (`storedFrom` keeps which scene image each is).
MaterialRead readFbxMaterial(const aiScene& scene, const aiMaterial& material, int materialIndex,
                             std::vector<TextureUse>& uses, std::vector<StoredImage>& stored,
                             std::vector<const aiTexture*>& storedFrom);

// The default material with map 0 coloured `diffuse`.
Models::Material materialWithColor(Color diffuse);

// Sets the map a use names: a stored image is decoded by its name's
// extension (".png" when it has none); a file is found with
// findTextureFile, else taken as the absolute file it names when that lies
// inside the model folder. A texture that is neither found nor decoded adds
// its label to `missing` once: the name's last component, or "embedded
// image" when the name is empty.
void loadFbxTexture(Models::Material& material, const TextureUse& use, const std::vector<StoredImage>& stored,
                    const std::string& modelFolder, std::vector<std::string>& missing,
                    Models::DeferredImageList& images);

// `name` (backslashes read as slashes) when it is an absolute path of an
// existing regular file inside `modelFolder`, symbolic links resolved; else "".
std::string absoluteFileInsideFolder(const std::string& modelFolder, const std::string& name);

}  // namespace FbxMaterial
