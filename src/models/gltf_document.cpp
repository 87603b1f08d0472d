/*
 * Parses a .gltf JSON file or a binary .glb container into a Document, then loads the bytes behind
 * its buffers. parse splits a GLB into its JSON and BIN chunks and hands the JSON to readDocument.
 * readDocument copies each array into typed structs and checks that every index it follows lies
 * inside its target list. A bad core index throws Invalid, which refuses the whole file, while
 * samplers and animation channels degrade instead. loadBuffers runs afterwards and points each
 * Buffer at the BIN chunk, a base64 data URI, or a file beside the model.
 */
#include "models/gltf_document.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "io/safe_file.h"
#include "models/model_paths.h"
#include "platform/image.h"

using nlohmann::json;

namespace Gltf {

int componentSize(ComponentType componentType) {
    switch (componentType) {
        case I8:
        case U8: return 1;
        case I16:
        case U16: return 2;
        case U32:
        case F32: return 4;
        // Unknown component codes give 0, which knownComponent and the accessor readers treat as
        // unreadable.
        default: return 0;
    }
}

int componentCount(ElementType type) {
    switch (type) {
        case ElementType::Scalar: return 1;
        case ElementType::Vec2: return 2;
        case ElementType::Vec3: return 3;
        case ElementType::Vec4:
        case ElementType::Mat2: return 4;
        case ElementType::Mat3: return 9;
        case ElementType::Mat4: return 16;
        default: return 0;
    }
}

uint64_t elementSize(ComponentType componentType, ElementType type) {
    const uint64_t size = uint64_t(componentSize(componentType));
    // Matrix columns start on 4-byte boundaries.
    if (type == ElementType::Mat2 && size == 1) return 8;
    // glTF pads each matrix column to 4 bytes. A MAT3 of bytes has 3-byte columns padded to 4,
    // giving 12 bytes. A MAT3 of shorts has 6-byte columns padded to 8, giving 24 bytes. Floats
    // need no padding, so a MAT3 of floats falls through to 4 × 9 = 36 bytes.
    if (type == ElementType::Mat3 && (size == 1 || size == 2)) return 12 * size;
    return size * uint64_t(componentCount(type));
}

bool startsWithDataPrefix(const std::string& uri) { return uri.compare(0, 5, "data:") == 0; }

namespace {

// A malformed file is refused as a whole, like a parse error.
struct Invalid {};

// Looking up a key in a non-object, such as an array or a number, counts as absent rather than
// throwing.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A JSON number as a float or an int; a value the type cannot hold gives the
// fallback (converting it would be undefined).
template <typename T>
T numberValue(const json& value, T fallback) {
    if (!value.is_number()) return fallback;
    const double d = value.get<double>();
    if constexpr (std::is_integral_v<T>) {
        // The negated range test also rejects NaN. A float such as 2.7 read as int is truncated to
        // 2, and 1e10 read as int gives the fallback.
        if (!(d >= double(std::numeric_limits<T>::min()) && d <= double(std::numeric_limits<T>::max()))) return fallback;
        return value.is_number_float() ? T(d) : value.get<T>();
    } else {
        if (!(std::fabs(d) <= double(std::numeric_limits<T>::max()))) return fallback;
        return T(d);
    }
}

template <typename T>
T number(const json& object, const char* key, T fallback) {
    const json* value = member(object, key);
    return value ? numberValue<T>(*value, fallback) : fallback;
}

// Sizes and offsets become 0 when absent or not numeric. A negative integer or float throws
// Invalid. An unsigned value above INT64_MAX is clamped before the sign test, so it passes.
uint64_t count(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value || !value->is_number()) return 0;
    if (value->is_number_unsigned() || value->is_number_integer()) {
        const int64_t v = value->is_number_unsigned() ? int64_t(std::min<uint64_t>(value->get<uint64_t>(), INT64_MAX))
                                                      : value->get<int64_t>();
        if (v < 0) throw Invalid{};
        return uint64_t(v);
    }
    const double d = value->get<double>();
    // A NaN fails d >= 0, and values above 9e18 are refused before the cast to uint64_t.
    if (!(d >= 0) || d > 9.0e18) throw Invalid{};
    return uint64_t(d);
}

std::string text(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool hasText(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_string();
}

// An index that must name one of `size` objects; -1 when absent.
int reference(const json& object, const char* key, size_t size) {
    const json* value = member(object, key);
    if (!value) return -1;
    // Floats are refused even when whole, so an index written as 1.0 rejects the file.
    if (!value->is_number_integer() && !value->is_number_unsigned()) throw Invalid{};
    const int64_t index = value->is_number_unsigned() ? int64_t(std::min<uint64_t>(value->get<uint64_t>(), INT64_MAX))
                                                      : value->get<int64_t>();
    // Example: with 3 accessors, an index of 3 or -1 written in the file throws Invalid, while a
    // missing key gives -1.
    if (index < 0 || uint64_t(index) >= size) throw Invalid{};
    return int(index);
}

template <size_t N>
void floats(const json& object, const char* key, std::array<float, N>& out) {
    const json* value = member(object, key);
    if (!value || !value->is_array()) return;
    for (size_t i = 0; i < N && i < value->size(); ++i) out[i] = numberValue<float>((*value)[i], out[i]);
}

// A missing or non-array member reads as one shared empty array, so the loops below simply run
// zero times.
const json& arrayOf(const json& root, const char* key) {
    static const json empty = json::array();
    const json* value = member(root, key);
    return value && value->is_array() ? *value : empty;
}

ElementType elementType(const std::string& name) {
    if (name == "SCALAR") return ElementType::Scalar;
    if (name == "VEC2") return ElementType::Vec2;
    if (name == "VEC3") return ElementType::Vec3;
    if (name == "VEC4") return ElementType::Vec4;
    if (name == "MAT2") return ElementType::Mat2;
    if (name == "MAT3") return ElementType::Mat3;
    if (name == "MAT4") return ElementType::Mat4;
    return ElementType::None;
}

// Any code whose size is unknown, including 0 for a missing componentType, becomes NoComponent.
ComponentType knownComponent(int type) {
    const auto known = ComponentType(type);
    return componentSize(known) ? known : NoComponent;
}

// The index must name an existing accessor or the file is refused. The name splits at its first
// underscore: "TEXCOORD_1" gives kind TexCoord and set 1. A name with no recognised base keeps
// Attribute's default kind.
Attribute attribute(const std::string& name, const json& value, size_t accessorCount) {
    Attribute out;
    if (!value.is_number_integer() && !value.is_number_unsigned()) throw Invalid{};
    const int64_t index = value.get<int64_t>();
    if (index < 0 || uint64_t(index) >= accessorCount) throw Invalid{};
    out.accessor = int(index);
    static const std::pair<const char*, AttributeKind> kinds[] = {
        {"POSITION", AttributeKind::Position}, {"NORMAL", AttributeKind::Normal}, {"TANGENT", AttributeKind::Tangent},
        {"TEXCOORD", AttributeKind::TexCoord}, {"COLOR", AttributeKind::Color},   {"JOINTS", AttributeKind::Joints},
        {"WEIGHTS", AttributeKind::Weights}};
    const size_t underscore = name.find('_');
    const std::string base = name.substr(0, underscore);
    for (const auto& [label, kind] : kinds)
        if (base == label) out.kind = kind;
    if (underscore != std::string::npos) {
        int set = 0;
        // Only leading digits count, and accumulation stops once the value reaches a million so
        // the int cannot overflow. "COLOR_x" gives set 0.
        for (size_t i = underscore + 1; i < name.size() && name[i] >= '0' && name[i] <= '9' && set < 1000000; ++i)
            set = set * 10 + (name[i] - '0');
        out.set = set;
    }
    return out;
}

std::vector<Attribute> attributes(const json& object, size_t accessorCount) {
    std::vector<Attribute> out;
    if (!object.is_object()) return out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(attribute(it.key(), it.value(), accessorCount));
    return out;
}

TextureRef textureRef(const json& material, const char* key, size_t textureCount) {
    TextureRef out;
    const json* info = member(material, key);
    if (!info || !info->is_object()) return out;
    // An "index" member naming no texture throws Invalid even though the map itself is optional.
    out.texture = reference(*info, "index", textureCount);
    out.texCoord = number<int>(*info, "texCoord", 0);
    const json* extensions = member(*info, "extensions");
    const json* transform = extensions ? member(*extensions, "KHR_texture_transform") : nullptr;
    if (transform && transform->is_object()) {
        out.transform.present = true;
        floats(*transform, "offset", out.transform.offset);
        out.transform.rotation = number<float>(*transform, "rotation", 0.0f);
        floats(*transform, "scale", out.transform.scale);
        // texCoord inside the transform is recorded separately, with hasTexCoord, because it
        // overrides the info's own texCoord only when present.
        if (const json* set = member(*transform, "texCoord"); set && set->is_number()) {
            out.transform.hasTexCoord = true;
            out.transform.texCoord = numberValue<int>(*set, 0);
        }
    }
    return out;
}

std::vector<std::string> names(const json& root, const char* key) {
    std::vector<std::string> out;
    for (const json& value : arrayOf(root, key))
        if (value.is_string()) out.push_back(value.get<std::string>());
    return out;
}

// The counts used to check references come from the JSON arrays, so a mesh can name a material
// before any Material is built. Views must be pushed before accessors, because an accessor's
// stride is taken from doc.views.
void readDocument(const json& root, Document& doc) {
    const json& buffers = arrayOf(root, "buffers");
    const json& views = arrayOf(root, "bufferViews");
    const json& accessors = arrayOf(root, "accessors");
    const json& meshes = arrayOf(root, "meshes");
    const json& nodes = arrayOf(root, "nodes");
    const json& materials = arrayOf(root, "materials");
    const json& textures = arrayOf(root, "textures");
    const json& images = arrayOf(root, "images");
    const json& skins = arrayOf(root, "skins");
    const json& animations = arrayOf(root, "animations");

    for (const json& b : buffers) {
        Buffer buffer;
        buffer.byteLength = count(b, "byteLength");
        buffer.hasUri = hasText(b, "uri");
        buffer.uri = text(b, "uri");
        doc.buffers.push_back(std::move(buffer));
    }
    for (const json& v : views) {
        BufferView view;
        view.buffer = reference(v, "buffer", buffers.size());
        // Offsets and lengths are only read here; nothing in this function compares them with the
        // buffer's size.
        view.offset = count(v, "byteOffset");
        view.size = count(v, "byteLength");
        view.stride = count(v, "byteStride");
        doc.views.push_back(view);
    }
    for (const json& a : accessors) {
        Accessor accessor;
        accessor.componentType = knownComponent(number<int>(a, "componentType", 0));
        accessor.type = elementType(text(a, "type"));
        accessor.normalized = member(a, "normalized") && (*member(a, "normalized")).is_boolean() &&
                              (*member(a, "normalized")).get<bool>();
        accessor.count = count(a, "count");
        accessor.view = reference(a, "bufferView", views.size());
        accessor.offset = count(a, "byteOffset");
        if (const json* sparse = member(a, "sparse"); sparse && sparse->is_object()) {
            accessor.isSparse = true;
            accessor.sparse.count = count(*sparse, "count");
            if (const json* indices = member(*sparse, "indices")) {
                accessor.sparse.indicesView = reference(*indices, "bufferView", views.size());
                accessor.sparse.indicesOffset = count(*indices, "byteOffset");
                accessor.sparse.indexComponent = knownComponent(number<int>(*indices, "componentType", 0));
            }
            if (const json* values = member(*sparse, "values")) {
                accessor.sparse.valuesView = reference(*values, "bufferView", views.size());
                accessor.sparse.valuesOffset = count(*values, "byteOffset");
            }
        }
        const uint64_t viewStride = accessor.view >= 0 ? doc.views[size_t(accessor.view)].stride : 0;
        // A view stride of 0 means tightly packed, so the element size is used. A VEC3 float
        // accessor with no stride steps 12 bytes.
        accessor.stride = viewStride ? viewStride : elementSize(accessor.componentType, accessor.type);
        doc.accessors.push_back(accessor);
    }
    for (const json& m : meshes) {
        Mesh mesh;
        for (const json& p : arrayOf(m, "primitives")) {
            Primitive primitive;
            primitive.mode = PrimitiveMode(number<int>(p, "mode", int(Triangles)));
            if (const json* a = member(p, "attributes")) primitive.attributes = attributes(*a, accessors.size());
            primitive.indices = reference(p, "indices", accessors.size());
            primitive.material = reference(p, "material", materials.size());
            for (const json& target : arrayOf(p, "targets")) primitive.targets.push_back(attributes(target, accessors.size()));
            const json* extensions = member(p, "extensions");
            // Only the presence of the Draco extension is recorded; its contents are not read.
            primitive.draco = extensions && member(*extensions, "KHR_draco_mesh_compression");
            mesh.primitives.push_back(std::move(primitive));
        }
        doc.meshes.push_back(std::move(mesh));
    }
    for (const json& n : nodes) {
        Node node;
        node.name = text(n, "name");
        node.mesh = reference(n, "mesh", meshes.size());
        node.skin = reference(n, "skin", skins.size());
        if (const json* matrix = member(n, "matrix"); matrix && matrix->is_array()) {
            node.hasMatrix = true;
            floats(n, "matrix", node.matrix);
        }
        floats(n, "translation", node.translation);
        floats(n, "rotation", node.rotation);
        floats(n, "scale", node.scale);
        for (const json& child : arrayOf(n, "children")) {
            if (!child.is_number_integer() && !child.is_number_unsigned()) throw Invalid{};
            const int64_t index = child.get<int64_t>();
            if (index < 0 || uint64_t(index) >= nodes.size()) throw Invalid{};
            node.children.push_back(int(index));
        }
        doc.nodes.push_back(std::move(node));
    }
    // A node listed as the child of two nodes has no single parent.
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        for (int child : doc.nodes[i].children) {
            // Parent links are set only after every node exists, since a child may come later in
            // the list. A second claim on the same child throws, which depends on parent starting
            // negative.
            if (doc.nodes[size_t(child)].parent >= 0) throw Invalid{};
            doc.nodes[size_t(child)].parent = int(i);
        }
    }
    for (const json& m : materials) {
        Material material;
        material.hasName = hasText(m, "name");
        material.name = text(m, "name");
        if (const json* pbr = member(m, "pbrMetallicRoughness"); pbr && pbr->is_object()) {
            material.hasPbr = true;
            floats(*pbr, "baseColorFactor", material.baseColorFactor);
            material.metallicFactor = number<float>(*pbr, "metallicFactor", 1.0f);
            material.roughnessFactor = number<float>(*pbr, "roughnessFactor", 1.0f);
            material.baseColorTexture = textureRef(*pbr, "baseColorTexture", textures.size());
            material.metallicRoughnessTexture = textureRef(*pbr, "metallicRoughnessTexture", textures.size());
        }
        material.normalTexture = textureRef(m, "normalTexture", textures.size());
        material.occlusionTexture = textureRef(m, "occlusionTexture", textures.size());
        material.emissiveTexture = textureRef(m, "emissiveTexture", textures.size());
        floats(m, "emissiveFactor", material.emissiveFactor);
        // alphaMode is copied only when it is a string, so Material's default stays otherwise.
        if (hasText(m, "alphaMode")) material.alphaMode = text(m, "alphaMode");
        if (const json* sided = member(m, "doubleSided"); sided && sided->is_boolean()) material.doubleSided = sided->get<bool>();
        doc.materials.push_back(std::move(material));
    }
    // A sampler only changes how the texture repeats: a bad one falls back
    // to glTF's defaults instead of refusing the model.
    const json& samplers = arrayOf(root, "samplers");
    for (const json& s : samplers) {
        Sampler sampler;
        if (s.is_object()) {
            sampler.wrapS = number<int>(s, "wrapS", sampler.wrapS);
            sampler.wrapT = number<int>(s, "wrapT", sampler.wrapT);
        }
        doc.samplers.push_back(sampler);
    }
    for (const json& t : textures) {
        // A texture without "source" keeps image -1; one naming a missing image refuses the file.
        Texture texture{reference(t, "source", images.size())};
        // Unlike other references, a bad sampler index is ignored and the texture keeps its
        // default sampler.
        if (const json* sampler = member(t, "sampler"); sampler && sampler->is_number_integer()) {
            const int64_t index = sampler->get<int64_t>();
            if (index >= 0 && uint64_t(index) < samplers.size()) texture.sampler = int(index);
        }
        doc.textures.push_back(texture);
    }
    for (const json& i : images) {
        ImageDef image;
        image.hasUri = hasText(i, "uri");
        image.uri = text(i, "uri");
        image.view = reference(i, "bufferView", views.size());
        image.mimeType = text(i, "mimeType");
        image.name = text(i, "name");
        doc.images.push_back(std::move(image));
    }
    for (const json& s : skins) {
        Skin skin;
        for (const json& joint : arrayOf(s, "joints")) {
            if (!joint.is_number_integer() && !joint.is_number_unsigned()) throw Invalid{};
            const int64_t index = joint.get<int64_t>();
            if (index < 0 || uint64_t(index) >= nodes.size()) throw Invalid{};
            skin.joints.push_back(int(index));
        }
        // Joint indices must be integers naming existing nodes or the file is refused; the inverse
        // bind matrices accessor is optional.
        skin.inverseBindMatrices = reference(s, "inverseBindMatrices", accessors.size());
        doc.skins.push_back(std::move(skin));
    }
    for (const json& a : animations) {
        Animation animation;
        animation.name = text(a, "name");
        for (const json& s : arrayOf(a, "samplers")) {
            AnimationSampler sampler{reference(s, "input", accessors.size()), reference(s, "output", accessors.size())};
            if (hasText(s, "interpolation")) sampler.interpolation = text(s, "interpolation");
            animation.samplers.push_back(std::move(sampler));
        }
        // A broken channel costs its animation, not the whole model.
        auto lenientReference = [](const json& object, const char* key, size_t size) {
            try {
                return reference(object, key, size);
            } catch (const Invalid&) {
                return -1;
            }
        };
        const size_t samplerCount = animation.samplers.size();
        for (const json& c : arrayOf(a, "channels")) {
            AnimationChannel channel;
            // Checked against this animation's own samplers, not the document-level ones.
            channel.sampler = lenientReference(c, "sampler", samplerCount);
            if (const json* target = member(c, "target"); target && target->is_object()) {
                channel.node = lenientReference(*target, "node", nodes.size());
                channel.path = text(*target, "path");
            }
            animation.channels.push_back(std::move(channel));
        }
        doc.animations.push_back(std::move(animation));
    }
    // Only the names are collected; nothing here refuses a file for requiring an extension.
    doc.extensionsUsed = names(root, "extensionsUsed");
    doc.extensionsRequired = names(root, "extensionsRequired");
}

// Assembles the value from bytes in little-endian order whatever the host's byte order, as GLB
// stores its header fields.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool parseJson(const uint8_t* bytes, size_t size, Document& out) {
    // With exceptions off, bad JSON yields a discarded value, which is not an object and so
    // returns false.
    const json root = json::parse(bytes, bytes + size, nullptr, false);
    if (!root.is_object()) return false;
    try {
        readDocument(root, out);
    } catch (const Invalid&) {
        return false;
    } catch (const json::exception&) {
        return false;
    }
    return true;
}

}  // namespace

bool parse(const uint8_t* bytes, size_t size, Document& out) {
    return parse(std::vector<uint8_t>(bytes, bytes + size), out);
}

// Document keeps the file bytes so that a GLB's first buffer can later point straight into its BIN
// chunk. out is reset first, so a failed parse leaves no state from an earlier document.
bool parse(std::vector<uint8_t> fileBytes, Document& out) {
    out = Document{};
    out.fileBytes = std::move(fileBytes);
    const uint8_t* bytes = out.fileBytes.data();
    const size_t size = out.fileBytes.size();
    constexpr uint32_t magic = 0x46546C67u;  // "glTF"
    // Anything not starting with the GLB magic is treated as JSON text. Its bytes are dropped
    // afterwards because no buffer points into them.
    if (size < 4 || le32(bytes) != magic) {
        out.fileType = FileType::Gltf;
        const bool ok = parseJson(bytes, size, out);
        out.fileBytes = std::vector<uint8_t>();
        return ok;
    }
    out.fileType = FileType::Glb;
    constexpr size_t headerSize = 12, chunkHeaderSize = 8;
    if (size < headerSize) return false;
    // Only GLB version 2 is accepted, and the declared total length may not exceed the bytes
    // actually read.
    if (le32(bytes + 4) != 2) return false;
    if (le32(bytes + 8) > size) return false;
    if (headerSize + chunkHeaderSize > size) return false;
    const uint64_t jsonLength = le32(bytes + 12);
    if (headerSize + chunkHeaderSize + jsonLength > size) return false;
    if (le32(bytes + 16) != 0x4E4F534Au) return false;  // "JSON"
    const uint8_t* jsonChunk = bytes + headerSize + chunkHeaderSize;
    // The BIN chunk is optional and is looked for only if a full chunk header follows the JSON.
    // Example: a 100-byte file with a 60-byte JSON chunk has the BIN header at 80, and it may
    // declare at most 100 − 88 = 12 bytes.
    if (headerSize + chunkHeaderSize + jsonLength + chunkHeaderSize <= size) {
        const uint8_t* binHeader = jsonChunk + jsonLength;
        const uint64_t binLength = le32(binHeader);
        if (headerSize + chunkHeaderSize + jsonLength + chunkHeaderSize + binLength > size) return false;
        if (le32(binHeader + 4) != 0x004E4942u) return false;  // "BIN\0"
        // Stored as an offset rather than a pointer; loadBuffers turns it into a pointer into
        // fileBytes.
        out.binOffset = uint64_t(binHeader + chunkHeaderSize - bytes);
        out.binSize = binLength;
        out.hasBinChunk = true;
    }
    return parseJson(jsonChunk, size_t(jsonLength), out);
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    struct stat status {};
    // Only regular files are read; directories and devices fail before their size is asked for.
    bool ok = ::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    ok = ok && std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size));
        // A short read fails, and out is cleared so a partial file is never kept.
        ok = std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::fclose(file);
    if (!ok) out.clear();
    return ok;
}

// Decodes exactly size bytes, reading only as many characters as those bytes need. Trailing
// padding or surplus text is never looked at. Any non-alphabet character met before size is
// reached fails.
bool decodeBase64(const char* text, size_t length, size_t size, std::vector<uint8_t>& out) {
    // The text must hold enough characters before anything is allocated.
    if (size > length / 4 * 3 + 3) return false;
    out.assign(size, 0);
    uint32_t buffer = 0;
    int bits = 0;
    size_t read = 0;
    for (size_t i = 0; i < size; ++i) {
        while (bits < 8) {
            if (read >= length) return false;
            const char c = text[read++];
            int value;
            if (c >= 'A' && c <= 'Z') value = c - 'A';
            else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
            else if (c >= '0' && c <= '9') value = c - '0' + 52;
            else if (c == '+') value = 62;
            else if (c == '/') value = 63;
            else return false;
            buffer = (buffer << 6) | uint32_t(value);
            bits += 6;
        }
        // The oldest 8 of the buffered bits form the byte; the mask keeps only the leftover bits.
        // For example, values 19 and 22 give 12 bits, and the top 8 are (19 << 2) | (22 >> 4) =
        // 77, leaving 4 bits.
        out[i] = uint8_t(buffer >> (bits - 8));
        bits -= 8;
        buffer &= (1u << bits) - 1u;
    }
    return true;
}

std::string percentDecode(const std::string& uri) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        // A '%' followed by two hex digits becomes that byte, so "%20" becomes a space. A '%'
        // without two valid hex digits after it is kept literally.
        if (uri[i] == '%' && i + 2 < uri.size() + 0 && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            out += char(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

std::string bufferFileReference(const std::string& uri) {
    return uri.find("://") != std::string::npos ? std::string() : percentDecode(uri);
}

// Must run after parse. The first buffer may point into document.fileBytes and the others into
// their own owned vectors, so those must not change while the pointers are used. A buffer with
// neither data nor a URI is left without data, and any view on it reads as null.
bool loadBuffers(Document& document, const std::string& modelPath) {
    // Only the first buffer may take the BIN chunk, and only when it has no URI; the chunk must be
    // at least as long as byteLength.
    if (!document.buffers.empty() && !document.buffers[0].hasUri && document.hasBinChunk) {
        Buffer& first = document.buffers[0];
        if (document.binSize < first.byteLength) return false;
        first.bytes = document.fileBytes.data() + document.binOffset;
        first.size = document.binSize;
        first.hasData = true;
    }
    const std::string folder = Models::modelDirectory(modelPath);
    for (Buffer& buffer : document.buffers) {
        if (buffer.hasData || !buffer.hasUri) continue;
        const std::string& uri = buffer.uri;
        if (startsWithDataPrefix(uri)) {
            const size_t comma = uri.find(',');
            // Only base64 data URIs are accepted. The ";base64" marker must sit directly before
            // the comma, and the comma >= 7 test keeps the compare inside the string.
            if (comma == std::string::npos || comma < 7 || uri.compare(comma - 7, 7, ";base64") != 0) return false;
            if (!decodeBase64(uri.data() + comma + 1, uri.size() - comma - 1, size_t(buffer.byteLength), buffer.owned))
                return false;
        } else {
            const std::string reference = bufferFileReference(uri);
            if (reference.empty()) return false;
            const std::string path = Models::resolveModelPath(folder, reference);
            if (path.empty()) return false;
            if (!readWholeFile(path, buffer.owned)) return false;
            // A byteLength of 0 accepts a file of any size; otherwise a file shorter than declared
            // is refused, while a longer one is kept whole.
            if (buffer.byteLength != 0 && buffer.owned.size() < buffer.byteLength) {
                buffer.owned.clear();
                return false;
            }
        }
        buffer.bytes = buffer.owned.data();
        buffer.size = buffer.owned.size();
        buffer.hasData = true;
    }
    return true;
}

}  // namespace Gltf
