// Our glTF 2.0 reader: the JSON or GLB container parsed into plain records
// that refer to each other by index, and the buffers attached. The records
// are trusted only after GltfValidate::validate has passed them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Gltf {

// Component types and primitive modes by the numbers the file gives them;
// their names stand in this namespace as the file format's own words.
enum class ComponentType : int { NoComponent = 0, I8 = 5120, U8 = 5121, I16 = 5122, U16 = 5123, U32 = 5125, F32 = 5126 };
using enum ComponentType;
enum class ElementType { None, Scalar, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4 };
enum class FileType { Gltf, Glb };
enum class AttributeKind { Other, Position, Normal, Tangent, TexCoord, Color, Joints, Weights };
enum class PrimitiveMode : int { Points = 0, Lines = 1, LineLoop = 2, LineStrip = 3, Triangles = 4, TriangleStrip = 5, TriangleFan = 6 };
using enum PrimitiveMode;

struct Buffer {
    uint64_t byteLength = 0;
    bool hasUri = false;
    std::string uri;
    bool hasData = false;
    // At least byteLength bytes once attached: the GLB's BIN chunk inside the
    // document's file bytes, or `owned`.
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    std::vector<uint8_t> owned;
};

struct BufferView {
    int buffer = -1;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t stride = 0;  // 0: tightly packed
};

struct Sparse {
    uint64_t count = 0;
    int indicesView = -1;
    uint64_t indicesOffset = 0;
    ComponentType indexComponent = NoComponent;
    int valuesView = -1;
    uint64_t valuesOffset = 0;
};

struct Accessor {
    ComponentType componentType = NoComponent;
    ElementType type = ElementType::None;
    bool normalized = false;
    uint64_t count = 0;
    int view = -1;
    uint64_t offset = 0;
    uint64_t stride = 0;  // the view's stride, else the element size
    bool isSparse = false;
    Sparse sparse;
};

struct Attribute {
    AttributeKind kind = AttributeKind::Other;
    int set = 0;  // the number after the underscore of TEXCOORD_n and the like
    int accessor = -1;
};

struct Primitive {
    PrimitiveMode mode = Triangles;
    std::vector<Attribute> attributes;
    int indices = -1;
    int material = -1;
    std::vector<std::vector<Attribute>> targets;
    bool draco = false;
};

struct Mesh {
    std::vector<Primitive> primitives;
};

struct Node {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    int mesh = -1;
    int skin = -1;
    bool hasMatrix = false;
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 3> translation{0, 0, 0};
    std::array<float, 4> rotation{0, 0, 0, 1};
    std::array<float, 3> scale{1, 1, 1};
};

struct TextureTransform {
    bool present = false;
    std::array<float, 2> offset{0, 0};
    float rotation = 0;
    std::array<float, 2> scale{1, 1};
    bool hasTexCoord = false;
    int texCoord = 0;
};

struct TextureRef {
    int texture = -1;
    int texCoord = 0;
    TextureTransform transform;
};

struct Material {
    bool hasName = false;
    std::string name;
    bool hasPbr = false;
    std::array<float, 4> baseColorFactor{1, 1, 1, 1};
    float metallicFactor = 1;
    float roughnessFactor = 1;
    TextureRef baseColorTexture, metallicRoughnessTexture, normalTexture, occlusionTexture, emissiveTexture;
    std::array<float, 3> emissiveFactor{0, 0, 0};
    std::string alphaMode = "OPAQUE";
    bool doubleSided = false;
};

// A texture sampler's wrap modes as the file gives them (GL enum values;
// 10497 REPEAT, glTF's default, when absent).
struct Sampler {
    int wrapS = 10497;
    int wrapT = 10497;
};

struct Texture {
    int image = -1;
    int sampler = -1;  // -1 when absent or naming no sampler
};

struct ImageDef {
    bool hasUri = false;
    std::string uri;
    int view = -1;
    std::string mimeType;
    std::string name;
};

struct Skin {
    std::vector<int> joints;
    int inverseBindMatrices = -1;
};

struct AnimationSampler {
    int input = -1;
    int output = -1;
    std::string interpolation = "LINEAR";
};

struct AnimationChannel {
    int sampler = -1;  // -1 when absent or naming no sampler
    int node = -1;     // -1 without a target node
    std::string path;  // "translation", "rotation", "scale", "weights" or another word
};

struct Animation {
    std::string name;
    std::vector<AnimationSampler> samplers;
    std::vector<AnimationChannel> channels;
};

struct Document {
    FileType fileType = FileType::Gltf;
    std::vector<Buffer> buffers;
    std::vector<BufferView> views;
    std::vector<Accessor> accessors;
    std::vector<Mesh> meshes;
    std::vector<Node> nodes;
    std::vector<Material> materials;
    std::vector<Texture> textures;
    std::vector<Sampler> samplers;
    std::vector<ImageDef> images;
    std::vector<Skin> skins;
    std::vector<Animation> animations;
    std::vector<std::string> extensionsUsed;
    std::vector<std::string> extensionsRequired;
    std::vector<uint8_t> fileBytes;  // the whole file, kept for the BIN chunk
    uint64_t binOffset = 0;          // the BIN chunk inside fileBytes
    uint64_t binSize = 0;
    bool hasBinChunk = false;
    // Not copyable: buffers point into fileBytes (a move keeps them valid).
    Document() = default;
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
};

// Bytes of one component (0 for an unknown type) and components of an element.
int componentSize(ComponentType componentType);
int componentCount(ElementType type);
// Bytes of one element, with the column padding glTF asks of small matrices.
uint64_t elementSize(ComponentType componentType, ElementType type);

// Parses a .gltf text or a .glb container (told apart by the "glTF" magic).
// False for a damaged container, JSON that is not a glTF object, or an index
// that names nothing.
bool parse(std::vector<uint8_t> fileBytes, Document& out);
bool parse(const uint8_t* bytes, size_t size, Document& out);

// The whole file in one allocation; false when it cannot be read or is not
// a regular file (a folder has no size to read).
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Attaches every buffer: the GLB BIN chunk to buffer 0 without a URI,
// base64 "data:" URIs, and files beside the model (percent-decoded, never
// outside the model's folder tree, at least byteLength bytes). False when a
// buffer cannot be attached.
bool loadBuffers(Document& document, const std::string& modelPath);

// Decodes standard base64 into exactly `size` bytes; false when the text
// runs out or holds another character.
bool decodeBase64(const char* text, size_t length, size_t size, std::vector<uint8_t>& out);

// "%20" and the like turned back into bytes; a broken escape stays as written.
std::string percentDecode(const std::string& uri);

// The file a buffer's (non-"data:") uri names, relative to the model's
// folder, as loadBuffers reads it: percent-decoded; "" for a web address,
// which is never fetched.
std::string bufferFileReference(const std::string& uri);

bool startsWithDataPrefix(const std::string& uri);

}  // namespace Gltf
