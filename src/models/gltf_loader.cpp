/*
 * Turns a glTF document into a Model whose meshes are flattened into world space. openGltf reads,
 * parses, attaches buffers and validates, in that order. modelFromDocument then makes three passes
 * over the nodes in index order. The first counts triangle primitives and refuses the model if any
 * primitive is Draco-compressed. The second fills materials, then each triangle primitive's
 * attributes and indices. The last reads the first skin's bones and joint data, rebuilds meshes
 * whose indices do not fit 16 bits, and makes the vertex copies CPU skinning uses. Every node that
 * names a mesh gets its own copy of each triangle primitive, transformed by that node's world
 * matrix.
 */
#include "models/gltf_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "models/gltf_accessors.h"
#include "models/gltf_validate.h"
#include "models/mesh_expand.h"
#include "models/model_paths.h"
#include "platform/image.h"
#include "platform/image_decode.h"
#include "platform/trace_log.h"

using namespace Gltf;
using Models::Model;
using ModelMath::Matrix;

namespace GltfLoader {

namespace {

const char* cpath(const std::string& s) { return s.c_str(); }

// A node's explicit matrix wins over its TRS parts. Otherwise scale, rotation and translation are
// chained in the same left-to-right order worldMatrix uses to put a node before its parents.
Matrix localMatrix(const Node& node) {
    if (node.hasMatrix) return ModelMath::fromColumnMajor(node.matrix.data());
    const Matrix s = ModelMath::scaling(node.scale[0], node.scale[1], node.scale[2]);
    const Matrix r = ModelMath::rotation({node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]});
    const Matrix t = ModelMath::translation(node.translation[0], node.translation[1], node.translation[2]);
    return ModelMath::multiply(ModelMath::multiply(s, r), t);
}

uint8_t keepLowByte(float value) {
    // NaN maps to 0, and the clamp keeps the integer conversion in range. The result truncates
    // toward zero and keeps the low 8 bits: 255.9 gives 255, 256 gives 0 and -1 gives 255.
    if (!(value == value)) return 0;
    const float clamped = std::clamp(value, -1.0e9f, 1.0e9f);
    return uint8_t(int64_t(clamped) & 0xFF);
}

bool usesExtension(const Document& doc, const char* name) {
    // Exact, case-sensitive match against the names in extensionsUsed.
    return std::find(doc.extensionsUsed.begin(), doc.extensionsUsed.end(), name) != doc.extensionsUsed.end();
}

// Unpacks count x components floats into `out`, all zeros when the
// accessor cannot give every value.
void unpackOrZero(const Document& doc, const Accessor& accessor, int components, Models::VertexArray<float>& out) {
    const size_t needed = size_t(accessor.count) * size_t(components);
    // Packed floats are copied in one pass: every first touch of fresh
    // memory costs a page fault.
    const uint8_t* base = viewData(doc, accessor.view);
    // The fast path needs a resolved view, dense storage, 32-bit floats with exactly the wanted
    // component count, and no gap between elements. Anything else goes through unpackFloats, which
    // converts and applies sparse data.
    if (base && !accessor.isSparse && accessor.componentType == F32 && componentCount(accessor.type) == components &&
        accessor.stride == uint64_t(4 * components)) {
        const auto* first = reinterpret_cast<const float*>(base + accessor.offset);
        out.clear();
        out.reserve(needed);
        for (size_t i = 0; i < needed; ++i) {
            float value;
            // memcpy avoids reading a float from an address that the view's offset may leave
            // unaligned.
            std::memcpy(&value, first + i, sizeof value);
            out.push_back(value);
        }
        return;
    }
    out.assign(needed, 0.0f);
    // A partial result is wiped, so a damaged accessor yields all zeros and never half real data.
    if (unpackFloats(doc, accessor, out.data(), needed) < needed) std::fill(out.begin(), out.end(), 0.0f);
}

void transformTriples(Models::VertexArray<float>& values, size_t stride, const Matrix& m) {
    // Only the first three values of each stride-sized group change, so a tangent's fourth
    // component passes through; a trailing incomplete group is skipped.
    for (size_t i = 0; i + 2 < values.size(); i += stride) {
        const Vec3 p = ModelMath::transformPoint(Vec3{values[i], values[i + 1], values[i + 2]}, m);
        values[i] = p.x, values[i + 1] = p.y, values[i + 2] = p.z;
    }
}

// Holds references only: a context must not outlive the path string and document it was built
// from.
struct LoadContext {
    const std::string& path;
    const Document& doc;
};

void readAttributes(const LoadContext& c, const Primitive& primitive, const Matrix& world, const Matrix& normalMatrix,
                    Models::Mesh& mesh) {
    const char* path = cpath(c.path);
    const bool quantized = usesExtension(c.doc, "KHR_mesh_quantization");
    for (const Attribute& attribute : primitive.attributes) {
        const Accessor& a = c.doc.accessors[size_t(attribute.accessor)];
        switch (attribute.kind) {
            case AttributeKind::Position:
                // For positions, normals, tangents and colors the first attribute of each kind
                // wins; later ones only warn.
                if (!mesh.positions.empty()) {
                    TraceLog::warning("MODEL: [%s] Vertices attribute data already loaded", path);
                } else if (a.type == ElementType::Vec3 && a.componentType != U32) {
                    mesh.vertexCount = int(a.count);
                    unpackOrZero(c.doc, a, 3, mesh.positions);
                    transformTriples(mesh.positions, 3, world);
                } else {
                    TraceLog::warning("MODEL: [%s] Vertices attribute data format not supported, use vec3 float", path);
                }
                break;
            case AttributeKind::Normal:
                if (!mesh.normals.empty()) {
                    TraceLog::warning("MODEL: [%s] Normals attribute data already loaded", path);
                } else if (a.type == ElementType::Vec3 && a.componentType == F32) {
                    unpackOrZero(c.doc, a, 3, mesh.normals);
                    transformTriples(mesh.normals, 3, normalMatrix);
                } else if (a.type == ElementType::Vec3 && (a.componentType == I8 || a.componentType == U8 || a.componentType == I16)) {
                    unpackOrZero(c.doc, a, 3, mesh.normals);
                    transformTriples(mesh.normals, 3, normalMatrix);
                    for (size_t i = 0; i + 2 < mesh.normals.size(); i += 3) {
                        float* n = &mesh.normals[i];
                        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                        if (length != 0.0f) n[0] /= length, n[1] /= length, n[2] /= length;
                    }
                } else {
                    TraceLog::warning("MODEL: [%s] Normals attribute data format not supported, use vec3 float", path);
                }
                break;
            case AttributeKind::Tangent:
                if (!mesh.tangents.empty()) {
                    TraceLog::warning("MODEL: [%s] Tangents attribute data already loaded", path);
                } else if (a.type == ElementType::Vec4 && (a.componentType == F32 || a.componentType == I8 || a.componentType == I16)) {
                    unpackOrZero(c.doc, a, 4, mesh.tangents);
                    transformTriples(mesh.tangents, 4, world);
                } else {
                    TraceLog::warning("MODEL: [%s] Tangents attribute data format not supported, use vec4 float", path);
                }
                break;
            case AttributeKind::TexCoord: {
                if (attribute.set >= 2) {
                    TraceLog::warning("MODEL: [%s] No more than 2 texture coordinates attributes supported", path);
                    break;
                }
                // Set 0 fills texcoords and set 1 fills texcoords2. There is no already-loaded
                // check, so a later attribute of the same set overwrites an earlier one.
                Models::VertexArray<float>& target = attribute.set == 0 ? mesh.texcoords : mesh.texcoords2;
                // A U32 set is refused and leaves the target as it was; a non-vec2 set is refused
                // and also clears it.
                if (a.componentType == U32) {
                    TraceLog::warning("MODEL: [%s] Texcoords attribute data format not supported", path);
                } else if (a.type != ElementType::Vec2) {
                    TraceLog::warning("MODEL: [%s] Texcoords attribute data format not supported, use vec2 float", path);
                    target.clear();
                } else {
                    Accessor copy = a;
                    // Without KHR_mesh_quantization, integer coordinates are always read as
                    // normalized, so U8 255 becomes 1.0. With the extension, the accessor's own
                    // flag decides.
                    if (!quantized) copy.normalized = true;
                    unpackOrZero(c.doc, copy, 2, target);
                }
                break;
            }
            case AttributeKind::Color: {
                if (!mesh.colors.empty()) {
                    TraceLog::warning("MODEL: [%s] Colors attribute data already loaded", path);
                    break;
                }
                // Only vec3 and vec4 are taken; vec3 colors keep the alpha of 255 from the fill
                // below.
                const int components = a.type == ElementType::Vec3 ? 3 : a.type == ElementType::Vec4 ? 4 : 0;
                if (components == 0 || (a.componentType != U8 && a.componentType != U16 && a.componentType != F32)) {
                    TraceLog::warning("MODEL: [%s] Color attribute data format not supported", path);
                    break;
                }
                const size_t count = size_t(a.count);
                mesh.colors.assign(count * 4, 255);
                auto store = [&](size_t i, int j, uint8_t value) { mesh.colors[i * 4 + size_t(j)] = value; };
                if (a.componentType == U8) {
                    std::vector<uint8_t> values(count * size_t(components));
                    readAccessorU8(c.doc, a, components, values.data());
                    for (size_t i = 0; i < count; ++i)
                        for (int j = 0; j < components; ++j) store(i, j, values[i * size_t(components) + size_t(j)]);
                } else if (a.componentType == U16) {
                    // U16 channels scale to 0..255 and truncate: 65535 gives 255, and 32768 gives
                    // 127.
                    std::vector<uint16_t> values(count * size_t(components));
                    readAccessorU16(c.doc, a, components, values.data());
                    for (size_t i = 0; i < count; ++i)
                        for (int j = 0; j < components; ++j)
                            store(i, j, keepLowByte(float(values[i * size_t(components) + size_t(j)]) / 65535.0f * 255.0f));
                } else {
                    // Float channels are multiplied by 255 before truncation: 1.0 gives 255, and
                    // 0.5 gives 127.
                    std::vector<float> values(count * size_t(components));
                    readAccessorFloat(c.doc, a, components, values.data());
                    for (size_t i = 0; i < count; ++i)
                        for (int j = 0; j < components; ++j) store(i, j, keepLowByte(values[i * size_t(components) + size_t(j)] * 255.0f));
                }
                break;
            }
            default: break;
        }
    }
}

// Fills the mesh's 16-bit indices; returns the full list when some index
// does not fit 16 bits, so the caller can rebuild the mesh without indices.
std::vector<uint32_t> readIndices(const LoadContext& c, const Primitive& primitive, Models::Mesh& mesh) {
    std::vector<uint32_t> wide;
    const Accessor* indices = primitive.indices >= 0 ? &c.doc.accessors[size_t(primitive.indices)] : nullptr;
    // No index accessor, or one without a view, means an unindexed mesh where every three vertices
    // form a triangle, so 9 vertices give 3 triangles.
    if (!indices || indices->view < 0) {
        mesh.triangleCount = mesh.vertexCount / 3;
        return wide;
    }
    const size_t count = size_t(indices->count);
    // The triangle count is the index count divided by three; a remainder of one or two indices is
    // dropped.
    mesh.triangleCount = int(count / 3);
    if (indices->componentType == U16) {
        mesh.indices.resize(count);
        readAccessorU16(c.doc, *indices, 1, mesh.indices.data());
    } else if (indices->componentType == U8) {
        mesh.indices.resize(count);
        // U8 indices widen losslessly into the 16-bit array.
        for (size_t i = 0; i < count; ++i) mesh.indices[i] = uint16_t(readIndex(c.doc, *indices, i));
    } else if (indices->componentType == U32) {
        // U32 indices are narrowed only when every one fits. A largest index of 65535 keeps the
        // indices; 65536 leaves mesh.indices empty and returns the whole list instead.
        TraceLog::warning("MODEL: [%s] Indices data converted from u32 to u16, possible loss of data", cpath(c.path));
        bool fits = true;
        wide.resize(count);
        for (size_t i = 0; i < count; ++i) {
            wide[i] = readIndex(c.doc, *indices, i);
            fits = fits && wide[i] <= 0xFFFFu;
        }
        if (fits) {
            mesh.indices.assign(wide.begin(), wide.end());
            wide.clear();
        }
    } else {
        TraceLog::warning("MODEL: [%s] Indices data format not supported, use u16", cpath(c.path));
    }
    return wide;
}

void readSkinAttributes(const LoadContext& c, const Node& node, const Primitive& primitive, Models::Mesh& mesh) {
    const char* path = cpath(c.path);
    bool hasJoints = false, jointsRead = false, weightsRead = false;
    for (const Attribute& attribute : primitive.attributes) {
        const Accessor& a = c.doc.accessors[size_t(attribute.accessor)];
        const size_t count = size_t(a.count);
        if (attribute.kind == AttributeKind::Joints) {
            // hasJoints marks any JOINTS attribute, even one whose format is refused, so the
            // fallback below is skipped for it.
            hasJoints = true;
            // Only the first JOINTS and the first WEIGHTS attribute are read; later sets are
            // skipped silently.
            if (jointsRead) continue;
            jointsRead = true;
            if (a.type == ElementType::Vec4 && a.componentType == U8) {
                mesh.boneIds.resize(count * 4);
                readAccessorU8(c.doc, a, 4, mesh.boneIds.data());
            } else if (a.type == ElementType::Vec4 && a.componentType == U16) {
                std::vector<uint16_t> values(count * 4);
                readAccessorU16(c.doc, a, 4, values.data());
                mesh.boneIds.resize(count * 4);
                bool overflow = false;
                for (size_t i = 0; i < values.size(); ++i) {
                    // Bone ids are 8-bit, so a U16 joint keeps only its low byte: joint 300
                    // becomes 44, with one warning for the whole attribute.
                    overflow = overflow || values[i] > 255;
                    mesh.boneIds[i] = uint8_t(values[i] & 0xFF);
                }
                if (overflow) TraceLog::warning("MODEL: [%s] Joint attribute data format (u16) overflow", path);
            } else {
                TraceLog::warning("MODEL: [%s] Joint attribute data format not supported", path);
            }
        } else if (attribute.kind == AttributeKind::Weights) {
            if (weightsRead) continue;
            weightsRead = true;
            // Integer weights are normalized: U8 by 255 and U16 by 65535, so U16 32768 gives about
            // 0.5.
            if (a.type == ElementType::Vec4 && a.componentType == U8) {
                std::vector<uint8_t> values(count * 4);
                readAccessorU8(c.doc, a, 4, values.data());
                mesh.boneWeights.resize(count * 4);
                for (size_t i = 0; i < values.size(); ++i) mesh.boneWeights[i] = float(values[i]) / 255.0f;
            } else if (a.type == ElementType::Vec4 && a.componentType == U16) {
                std::vector<uint16_t> values(count * 4);
                readAccessorU16(c.doc, a, 4, values.data());
                mesh.boneWeights.resize(count * 4);
                for (size_t i = 0; i < values.size(); ++i) mesh.boneWeights[i] = float(values[i]) / 65535.0f;
            } else if (a.type == ElementType::Vec4 && a.componentType == F32) {
                mesh.boneWeights.resize(count * 4);
                readAccessorFloat(c.doc, a, 4, mesh.boneWeights.data());
            } else {
                TraceLog::warning("MODEL: [%s] Joint weight attribute data format not supported, use vec4 float", path);
            }
        }
    }
    // Fallback for a mesh node without JOINTS whose direct parent is a mesh-less joint of the
    // first skin: every vertex is bound wholly to that joint.
    if (c.doc.skins.empty() || hasJoints || node.parent < 0) return;
    const Node& parent = c.doc.nodes[size_t(node.parent)];
    if (parent.mesh >= 0) return;
    const std::vector<int>& joints = c.doc.skins[0].joints;
    const auto joint = std::find(joints.begin(), joints.end(), node.parent);
    if (joint == joints.end()) return;
    const size_t count = size_t(mesh.vertexCount);
    mesh.boneIds.assign(count * 4, 0);
    mesh.boneWeights.assign(count * 4, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        // The bone id is the joint's position in skin 0's joint list, the same index readSkeleton
        // gives that bone. Slots 1 to 3 keep id 0 and weight 0.
        mesh.boneIds[i * 4] = uint8_t(joint - joints.begin());
        mesh.boneWeights[i * 4] = 1.0f;
    }
}

// glTF's wrap enums; anything else (and REPEAT itself) repeats.
TextureWrap textureWrap(int glWrap) {
    switch (glWrap) {
        case 33071: return TextureWrap::ClampToEdge;
        case 33648: return TextureWrap::MirroredRepeat;
        default: return TextureWrap::Repeat;
    }
}

void fillMaterials(const LoadContext& c, Model& model, Models::DeferredImageList& list) {
    // Relative image URIs are resolved against the model's folder.
    const std::string folder = Models::modelDirectory(c.path);
    auto image = [&](const TextureRef& ref) -> OwnedImage {
        if (ref.texture < 0) return OwnedImage{};
        return loadGltfImage(c.doc, c.doc.textures[size_t(ref.texture)].image, folder, list);
    };
    auto wrap = [&](Models::MaterialMap& map, const TextureRef& ref) {
        const int sampler = ref.texture < 0 ? -1 : c.doc.textures[size_t(ref.texture)].sampler;
        // A texture that has no sampler takes the Sampler defaults, which repeat in both
        // directions.
        const Sampler modes = sampler < 0 ? Sampler{} : c.doc.samplers[size_t(sampler)];
        map.wrapS = textureWrap(modes.wrapS);
        map.wrapT = textureWrap(modes.wrapT);
    };
    // Factors in 0..1 become bytes: 1.0 gives 255, and 0.5 gives 127.
    auto factor = [](float v) { return keepLowByte(v * 255.0f); };
    for (size_t i = 0; i < c.doc.materials.size(); ++i) {
        const Material& source = c.doc.materials[i];
        Models::Material& target = model.materials[i + 1];
        // Each file material starts from the default. One without PBR data stays exactly that, so
        // its normal, occlusion and emissive textures are not read either.
        target = Models::defaultMaterial();
        if (!source.hasPbr) continue;
        auto& maps = target.maps;
        if (source.baseColorTexture.texture >= 0) {
            // A zero id means the list took no texture, and the map keeps its default; the wrap
            // modes are set either way.
            const TextureId texture = list.add(image(source.baseColorTexture));
            if (texture) maps[MapSlot::Albedo].texture = texture;
            wrap(maps[MapSlot::Albedo], source.baseColorTexture);
        }
        maps[MapSlot::Albedo].color = Color{factor(source.baseColorFactor[0]), factor(source.baseColorFactor[1]),
                                              factor(source.baseColorFactor[2]), factor(source.baseColorFactor[3])};
        if (source.metallicRoughnessTexture.texture >= 0) {
            OwnedImage packed = image(source.metallicRoughnessTexture);
            if (!packed.empty()) {
                // glTF packs roughness in green and metalness in blue. Converting to RGBA8 first
                // makes those bytes 1 and 2 of every pixel, whatever the source format. The packed
                // image is released before the two planes are allocated.
                OwnedImage rgba = copyAsRgba8(packed.image);
                packed.reset();
                if (!rgba.empty()) {
                    const int w = rgba.width(), h = rgba.height();
                    Image roughness{std::malloc(size_t(w) * size_t(h)), w, h, 1, PixelFormat::Grayscale};
                    Image metalness{std::malloc(size_t(w) * size_t(h)), w, h, 1, PixelFormat::Grayscale};
                    OwnedImage roughnessOwned(roughness), metalnessOwned(metalness);
                    // Both planes are needed; if either allocation failed, neither is added to the
                    // list.
                    if (roughness.data && metalness.data) {
                        const auto* pixels = static_cast<const uint8_t*>(rgba.image.data);
                        auto* r = static_cast<uint8_t*>(roughness.data);
                        auto* m = static_cast<uint8_t*>(metalness.data);
                        for (size_t p = 0; p < size_t(w) * size_t(h); ++p) {
                            r[p] = pixels[p * 4 + 1];
                            m[p] = pixels[p * 4 + 2];
                        }
                        const TextureId rt = list.add(std::move(roughnessOwned));
                        const TextureId mt = list.add(std::move(metalnessOwned));
                        if (rt) maps[MapSlot::Roughness].texture = rt;
                        if (mt) maps[MapSlot::Metalness].texture = mt;
                        wrap(maps[MapSlot::Roughness], source.metallicRoughnessTexture);
                        wrap(maps[MapSlot::Metalness], source.metallicRoughnessTexture);
                    }
                }
            }
            // The factors are set whenever the file names a metallic-roughness texture, even if
            // its image failed to load; without one, the maps keep their default values.
            maps[MapSlot::Roughness].value = source.roughnessFactor;
            maps[MapSlot::Metalness].value = source.metallicFactor;
        }
        if (source.normalTexture.texture >= 0) {
            const TextureId texture = list.add(image(source.normalTexture));
            if (texture) maps[MapSlot::Normal].texture = texture;
            wrap(maps[MapSlot::Normal], source.normalTexture);
        }
        if (source.occlusionTexture.texture >= 0) {
            const TextureId texture = list.add(image(source.occlusionTexture));
            if (texture) maps[MapSlot::Occlusion].texture = texture;
            wrap(maps[MapSlot::Occlusion], source.occlusionTexture);
        }
        if (source.emissiveTexture.texture >= 0) {
            const TextureId texture = list.add(image(source.emissiveTexture));
            if (texture) maps[MapSlot::Emission].texture = texture;
            wrap(maps[MapSlot::Emission], source.emissiveTexture);
            // Emission color is taken only along with an emissive texture, and its alpha is always
            // 255.
            maps[MapSlot::Emission].color = Color{factor(source.emissiveFactor[0]), factor(source.emissiveFactor[1]),
                                                    factor(source.emissiveFactor[2]), 255};
        }
    }
}

int expectedImageCount(const Document& doc) {
    int total = 0;
    // Counts one per texture reference of a PBR material, the references fillMaterials asks images
    // for; the result becomes the list's total before loading starts.
    for (const Material& m : doc.materials) {
        if (!m.hasPbr) continue;
        for (const TextureRef* ref : {&m.baseColorTexture, &m.metallicRoughnessTexture, &m.normalTexture,
                                      &m.occlusionTexture, &m.emissiveTexture})
            if (ref->texture >= 0) ++total;
    }
    return total;
}

void readSkeleton(const LoadContext& c, Model& model) {
    if (c.doc.skins.empty()) return;
    // Only skin 0 is turned into bones; more skins only produce a warning.
    if (c.doc.skins.size() > 1)
        TraceLog::warning("MODEL: [%s] can only load one skin (armature) per model, but gltf skins_count == %i",
                          cpath(c.path), int(c.doc.skins.size()));
    const std::vector<int>& joints = c.doc.skins[0].joints;
    for (int joint : joints) {
        const Node& node = c.doc.nodes[size_t(joint)];
        Models::Bone bone;
        // Names are cut to at most 31 bytes.
        bone.name = node.name.substr(0, 31);
        const auto parent = std::find(joints.begin(), joints.end(), node.parent);
        // A bone's parent is its parent node's position in the joint list, or -1 when that parent
        // is not a joint of this skin.
        bone.parent = node.parent >= 0 && parent != joints.end() ? int(parent - joints.begin()) : -1;
        model.bones.push_back(bone);
        Models::BoneTransform bind;
        // The bind pose is each joint's world transform, split into translation, rotation and
        // scale.
        ModelMath::decompose(worldMatrix(c.doc, joint), bind.translation, bind.rotation, bind.scale);
        model.bindPose.push_back(bind);
    }
}

}  // namespace

Matrix worldMatrix(const Document& document, int node) {
    Matrix world = localMatrix(document.nodes[size_t(node)]);
    // Validated parents end; the bound keeps an unvalidated call finite.
    size_t steps = 0;
    // Each step appends a parent's local matrix after the running product, child first. For node C
    // under B under A this gives local(C), then local(B), then local(A).
    for (int parent = document.nodes[size_t(node)].parent; parent >= 0 && steps < document.nodes.size();
         parent = document.nodes[size_t(parent)].parent, ++steps)
        world = ModelMath::multiply(world, localMatrix(document.nodes[size_t(parent)]));
    return world;
}

void applyTextureTransform(float* texcoords, int vertexCount, const TextureTransform& t) {
    // Scale first, then rotate by t.rotation, then add the offset: with rotation 0, scale 2 and
    // offset 0.5, u 0.25 becomes 1.0. texcoords must hold vertexCount interleaved (u, v) pairs.
    const float c = std::cos(t.rotation), s = std::sin(t.rotation);
    for (int i = 0; i < vertexCount; ++i) {
        const float su = texcoords[i * 2] * t.scale[0];
        const float sv = texcoords[i * 2 + 1] * t.scale[1];
        texcoords[i * 2] = su * c + sv * s + t.offset[0];
        texcoords[i * 2 + 1] = -su * s + sv * c + t.offset[1];
    }
}

OwnedImage loadGltfImage(const Document& doc, int imageIndex, const std::string& modelFolder,
                         const Models::DeferredImageList& list) {
    // An index out of range or a cancelled list yields an empty image.
    if (imageIndex < 0 || size_t(imageIndex) >= doc.images.size() || list.cancelled()) return OwnedImage{};
    const ImageDef& image = doc.images[size_t(imageIndex)];
    if (image.hasUri && image.uri.size() > 5 && startsWithDataPrefix(image.uri)) {
        const size_t comma = image.uri.find(',');
        if (comma == std::string::npos) {
            TraceLog::warning("IMAGE: glTF data URI is not a valid image");
            return OwnedImage{};
        }
        // Trailing '=' padding is trimmed. The byte count is the remaining characters times 6
        // bits, rounded down to whole bytes: 8 characters give 6 bytes, and 6 give 4.
        size_t length = image.uri.size() - comma - 1;
        while (length > 0 && image.uri[comma + length] == '=') --length;
        const size_t bytes = (length * 6 - (length * 6) % 8) / 8;
        std::vector<uint8_t> decoded;
        if (!decodeBase64(image.uri.data() + comma + 1, length, bytes, decoded)) return OwnedImage{};
        // The decoded bytes go to the decoder with the ".png" type hint, whatever media type the
        // URI states.
        return decodeImageBytes(decoded.data(), decoded.size(), ".png").image;
    }
    if (image.hasUri) {
        // An empty resolved path means the reference could not be resolved, and no image is
        // loaded.
        const std::string path = Models::resolveModelPath(modelFolder, image.uri);
        if (path.empty()) return OwnedImage{};
        return decodeImageFile(path).image;
    }
    const uint8_t* data = viewData(doc, image.view);
    if (!data) return OwnedImage{};
    std::string type;
    // Both the plain slash and the backslash-escaped slash are accepted; any other type is
    // refused.
    if (image.mimeType == "image\\/png" || image.mimeType == "image/png") type = ".png";
    else if (image.mimeType == "image\\/jpeg" || image.mimeType == "image/jpeg") type = ".jpg";
    else {
        TraceLog::warning("MODEL: glTF image data MIME type not recognized");
        return OwnedImage{};
    }
    const BufferView& view = doc.views[size_t(image.view)];
    // Views were checked against their buffer's declared length.
    return decodeImageBytes(data, size_t(view.size), type).image;
}

// Validation checks counts and offsets against the attached buffer data, so it must come after
// loadBuffers. The rest of the loader indexes the document's records without checking bounds
// again. With log false every step stays silent.
bool openGltf(const std::string& path, Document& doc, bool log) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        if (log) TraceLog::warning("FILEIO: [%s] Failed to open file", path.c_str());
        return false;
    }
    if (!parse(std::move(bytes), doc)) {
        if (log) TraceLog::warning("MODEL: [%s] Failed to load glTF data", path.c_str());
        return false;
    }
    if (log) {
        TraceLog::info("MODEL: [%s] Model basic data (%s) loaded successfully", path.c_str(),
                       doc.fileType == FileType::Glb ? "glb" : "glTF");
        TraceLog::info("    > Meshes count: %i", int(doc.meshes.size()));
        TraceLog::info("    > Materials count: %i (+1 default)", int(doc.materials.size()));
        TraceLog::debug("    > Buffers count: %i", int(doc.buffers.size()));
        TraceLog::debug("    > Images count: %i", int(doc.images.size()));
        TraceLog::debug("    > Textures count: %i", int(doc.textures.size()));
    }
    if (!loadBuffers(doc, path)) {
        if (log) TraceLog::warning("MODEL: [%s] Failed to load mesh/material buffers", path.c_str());
        return false;
    }
    if (!GltfValidate::validate(doc)) {
        if (log) TraceLog::warning("MODEL: [%s] glTF file has counts or offsets outside its data", path.c_str());
        return false;
    }
    return true;
}

Model loadGltfModel(const std::string& path, Models::DeferredImageList& list) {
    Document doc;
    // Any failure gives an empty Model.
    if (!openGltf(path, doc, true)) return Model{};
    return modelFromDocument(doc, path, list);
}

Model modelFromDocument(const Document& doc, const std::string& path, Models::DeferredImageList& list) {
    const LoadContext c{path, doc};

    int meshCount = 0;
    bool draco = false;
    // Counting follows node order, so a mesh used by two nodes counts twice; a single Draco
    // primitive fails the whole model.
    for (const Node& node : doc.nodes) {
        if (node.mesh < 0) continue;
        for (const Primitive& primitive : doc.meshes[size_t(node.mesh)].primitives) {
            if (primitive.draco) {
                TraceLog::warning("MODEL: [%s] Failed to load mesh data, Draco compression not supported", path.c_str());
                draco = true;
                break;
            }
            if (primitive.mode == Triangles) ++meshCount;
        }
    }
    if (draco) {
        TraceLog::warning("MODEL: [%s] Failed to load glTF data", path.c_str());
        return Model{};
    }
    TraceLog::debug("    > Primitives (triangles only) count based on hierarchy : %i", meshCount);

    Model model;
    // Material slot 0 is the default, and file material k lands in slot k+1, so a meshMaterial of
    // 0 means the default.
    model.meshes.resize(size_t(meshCount));
    model.materials.resize(doc.materials.size() + 1);
    model.materials[0] = Models::defaultMaterial();
    model.meshMaterial.assign(size_t(meshCount), 0);

    // The progress value is reset to 0 before any image is requested.
    list.total = expectedImageCount(doc);
    if (list.progress && list.total > 0) list.progress->store(0.0f);
    fillMaterials(c, model, list);

    // Index lists that did not fit 16 bits are kept by mesh index until the skin data has been
    // read.
    std::vector<std::vector<uint32_t>> wideIndices(static_cast<size_t>(meshCount));
    size_t meshIndex = 0;
    for (size_t n = 0; n < doc.nodes.size(); ++n) {
        const Node& node = doc.nodes[n];
        if (node.mesh < 0) continue;
        const Matrix world = worldMatrix(doc, int(n));
        // Normals use the inverse transpose of the world matrix so they stay perpendicular under
        // non-uniform scale.
        const Matrix normalMatrix = ModelMath::transpose(ModelMath::invert(world));
        for (const Primitive& primitive : doc.meshes[size_t(node.mesh)].primitives) {
            if (primitive.mode != Triangles) continue;
            Models::Mesh& mesh = model.meshes[meshIndex];
            readAttributes(c, primitive, world, normalMatrix, mesh);
            if (primitive.material >= 0) {
                const Material& material = doc.materials[size_t(primitive.material)];
                const TextureTransform& transform = material.baseColorTexture.transform;
                // The texture transform may name its own coordinate set. It is applied only when
                // that set is 0, only to texcoords, and only for a PBR material whose base color
                // texture carries a transform.
                const int set = transform.hasTexCoord ? transform.texCoord : material.baseColorTexture.texCoord;
                if (material.hasPbr && !mesh.texcoords.empty() && transform.present && set == 0)
                    applyTextureTransform(mesh.texcoords.data(), mesh.vertexCount, transform);
            }
            wideIndices[meshIndex] = readIndices(c, primitive, mesh);
            // File material indices shift up by one; a primitive without a material gets the
            // default.
            model.meshMaterial[meshIndex] = primitive.material >= 0 ? primitive.material + 1 : 0;
            ++meshIndex;
        }
    }

    // Bones are read before the per-mesh skin data. The loop below must walk nodes and primitives
    // in the same order as the one above so that meshIndex names the same mesh.
    readSkeleton(c, model);
    const int boneCount = doc.skins.empty() ? 0 : int(doc.skins[0].joints.size());
    meshIndex = 0;
    for (const Node& node : doc.nodes) {
        if (node.mesh < 0) continue;
        for (const Primitive& primitive : doc.meshes[size_t(node.mesh)].primitives) {
            if (primitive.mode != Triangles) continue;
            Models::Mesh& mesh = model.meshes[meshIndex];
            readSkinAttributes(c, node, primitive, mesh);
            // Cutting indices to 16 bits would scramble the mesh: draw it
            // without indices instead.
            if (!wideIndices[meshIndex].empty()) {
                mesh.indices.clear();
                // Expansion runs after readSkinAttributes, so the bone arrays are already filled
                // when the mesh is rebuilt; a failed rebuild frees the mesh's arrays.
                if (!Models::expandMeshByIndices(mesh, wideIndices[meshIndex])) {
                    TraceLog::warning("MODEL: [%s] Mesh with 32-bit indices could not be rebuilt and is left out", path.c_str());
                    Models::freeMeshArrays(mesh);
                }
            }
            // The animated copies serve CPU skinning only: a file without a
            // skin does not pay for two more vertex arrays.
            if (boneCount > 0) {
                // These copies are made after any rebuild, so they match the final vertex layout;
                // missing normals get a zero array the size of the positions.
                mesh.animPositions = mesh.positions;
                mesh.animNormals = mesh.normals.empty() ? Models::VertexArray<float>(mesh.positions.size(), 0.0f) : mesh.normals;
            }
            mesh.boneCount = boneCount;
            ++meshIndex;
        }
    }

    // One pose entry and one identity matrix per bone; a model without a skin gets empty arrays.
    model.pose.assign(model.bones.size(), Models::BoneTransform{Vec3{}, ModelMath::Quaternion{0, 0, 0, 0}, Vec3{}});
    model.boneMatrices.assign(model.bones.size(), ModelMath::identity());
    return model;
}

}  // namespace GltfLoader
