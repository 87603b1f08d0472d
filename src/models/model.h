// The CPU-side model record every loader fills: meshes with their vertex
// arrays, materials with twelve maps, the skeleton. Nothing here touches the
// GPU; the window uploads a finished model on its own thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/map_slot.h"
#include "models/model_math.h"
#include "models/vertex_array.h"
#include "platform/image.h"
#include "platform/texture_ref.h"
#include "platform/vec3.h"

namespace Models {

// Stands for the window's white 1x1 texture. Below the placeholder range, so
// it never names a deferred image.
constexpr TextureId defaultTextureId = 0x7EFFFFFFu;
static_assert(defaultTextureId >= firstReservedTextureId);

struct MaterialMap {
    // 0 for none, defaultTextureId, a placeholder id (deferred_images.h) until
    // the document takes the load's images, then the id of a document texture
    // (one a texture entry or a plain map owns).
    TextureId texture = 0;
    Color color;
    float value = 0.0f;
    // Kept when another texture (a processed one, a replacement) is shown in
    // the map: the model's UVs were laid out for this wrap.
    TextureWrap wrapS = TextureWrap::Repeat;
    TextureWrap wrapT = TextureWrap::Repeat;
};

// A material's maps, indexed by slot (or by its number).
struct MaterialMaps : std::array<MaterialMap, mapSlotCount> {
    using std::array<MaterialMap, mapSlotCount>::operator[];
    MaterialMap& operator[](MapSlot slot) { return (*this)[size_t(slot)]; }
    const MaterialMap& operator[](MapSlot slot) const { return (*this)[size_t(slot)]; }
};

struct Material {
    MaterialMaps maps{};
    std::array<float, 4> params{};
};

// One triangle list. Three floats a position or normal, two a texture
// coordinate, four a tangent, four bytes a colour, four bone indices and four
// weights a vertex. Without indices, every three vertices form a triangle.
// An empty array means the mesh has none.
struct Mesh {
    int vertexCount = 0;
    int triangleCount = 0;
    VertexArray<float> positions;
    VertexArray<float> texcoords;
    VertexArray<float> texcoords2;
    VertexArray<float> normals;
    VertexArray<float> tangents;
    VertexArray<uint8_t> colors;
    VertexArray<uint16_t> indices;
    int boneCount = 0;
    VertexArray<uint8_t> boneIds;
    VertexArray<float> boneWeights;
    VertexArray<float> animPositions;
    VertexArray<float> animNormals;
};

struct Bone {
    std::string name;  // at most 31 bytes
    int parent = -1;
};

struct BoneTransform {
    Vec3 translation;
    ModelMath::Quaternion rotation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

struct Model {
    ModelMath::Matrix transform;
    std::vector<Mesh> meshes;
    std::vector<Material> materials;
    std::vector<int> meshMaterial;  // one material index per mesh
    std::vector<Bone> bones;
    std::vector<BoneTransform> bindPose;
    std::vector<BoneTransform> pose;
    std::vector<ModelMath::Matrix> boneMatrices;
};

// The material a model without materials gets: white diffuse and specular
// colours, the default texture on the diffuse map, everything else zero.
Material defaultMaterial();

// True when the map holds a texture of its own (neither none nor the default).
bool mapHasTexture(const MaterialMap& map);

// Empties every array of a mesh that never reached the GPU and zeroes it.
void freeMeshArrays(Mesh& mesh);

// True when some mesh has vertex positions and a vertex count above 0: the
// test a loaded model must pass to count as loaded.
bool hasVertexData(const Model& model);

// False when a vertex position is infinite or not a number: such a mesh has
// no bounds to frame or export, so the document loader refuses it.
bool hasFinitePositions(const Model& model);

}  // namespace Models
