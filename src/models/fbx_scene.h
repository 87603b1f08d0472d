// Our layer over the FBX reader library, which serves FBX files only: it
// reads FBX bytes (binary or ASCII) into the library's scene, faces split
// into triangles and smooth normals made where a mesh has none, and answers
// what the loader needs to know of the scene in our own terms. The library
// applies neither the file's axes nor its unit; FbxSpace does.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "models/fbx_space.h"

struct aiScene;
struct aiMaterial;
struct aiNode;
struct aiTexture;
namespace Assimp {
class Importer;
}

namespace FbxScene {

// The scene and the reader that owns it; `scene` is null when reading
// failed, with the reader's description in `error`.
struct ReadScene {
    std::unique_ptr<Assimp::Importer> importer;
    const aiScene* scene = nullptr;
    std::string error;

    ReadScene();
    ReadScene(ReadScene&&) noexcept;
    ReadScene& operator=(ReadScene&&) noexcept;
    ~ReadScene();
};

// Reads the bytes as FBX whatever they hold: no other format is tried, and
// the reader opens no other file. The bytes need to live only during the call.
// Text whose stored images are not base64 is refused before the reader sees
// it (asciiContentIsBase64): the reader would free such an image twice, or
// misjudge its size. So is a file whose object links form a loop
// (FbxConnections), which the reader would follow until the stack runs out.
ReadScene readFbxBytes(const void* bytes, size_t size);

// The checks above alone: the reason the reader must not see these bytes,
// or "" when it may.
std::string precheckFbxBytes(const void* bytes, size_t size);

// The reader alone, for bytes precheckFbxBytes passed.
ReadScene readCheckedFbxBytes(const void* bytes, size_t size);

// False when text FBX has a "Content:" key (outside strings and comments) whose value
// is anything but quoted strings of whole base64 groups up to the next key or
// bracket (an unclosed or empty quote, a bare word, a stray '='). Binary FBX
// is always true.
bool asciiContentIsBase64(std::string_view text);

// The axes and unit factor of the file's global settings (defaults where
// missing), sanitized.
FbxSpace::FileAxes fileAxes(const aiScene& scene);

// The node's own transform as the file gives it.
FbxSpace::Affine nodeTransform(const aiNode& node);

// Every node in scene order (the root, then each child's subtree in turn)
// with its node-to-file transform.
struct PlacedNode {
    const aiNode* node;
    FbxSpace::Affine toFile;
};
std::vector<PlacedNode> placedNodes(const aiScene& scene);

// True for the plain material the reader makes up for a face whose material
// slot the node does not fill; such faces take the model's default material.
bool isStandInMaterial(const aiMaterial& material);

// The image stored inside the file that a material's texture name stands
// for, or null.
const aiTexture* embeddedTexture(const aiScene& scene, const std::string& name);

}  // namespace FbxScene
