/*
 * Re-reads the glTF file after the Model has been built from it, to gather import facts the Model
 * does not hold and to repair the loaded meshes in place. finishGltfModel walks nodes and triangle
 * primitives in the same order the loader filled model.meshes. The running mesh index therefore
 * pairs each mesh with the primitive it came from, and repairGltfMesh fixes that one mesh from the
 * file's own data.
 */
#include "models/gltf_finish.h"

#include <filesystem>

#include "io/safe_file.h"
#include "models/gltf_accessors.h"
#include "models/gltf_loader.h"
#include "models/gltf_rig.h"
#include "models/mesh_expand.h"
#include "models/model_paths.h"
#include "platform/text.h"
#include "platform/trace_log.h"

using namespace Gltf;

namespace GltfFinish {

namespace {

// The first attribute that matches both kind and set number, or null; duplicates after it are
// ignored.
const Attribute* firstAttribute(const Primitive& primitive, AttributeKind kind, int set) {
    for (const Attribute& attribute : primitive.attributes)
        if (attribute.kind == kind && attribute.set == set) return &attribute;
    return nullptr;
}

// Reads a vec3 attribute back as the file stores it: straight when its count
// is the mesh's, through the primitive's indices when the loader rebuilt the
// mesh without them. False when neither fits.
bool rereadTriples(const Document& doc, const Primitive& primitive, const Accessor& accessor, Models::Mesh& mesh,
                   Models::VertexArray<float>& target) {
    // An empty target means the loader did not load this attribute, so there is nothing to
    // restore.
    if (target.empty()) return false;
    const size_t vertices = size_t(mesh.vertexCount);
    std::vector<float> values(size_t(accessor.count) * 3);
    // A short unpack leaves the mesh as it is.
    if (unpackFloats(doc, accessor, values.data(), values.size()) < values.size()) return false;
    // Same count: the loader kept the file's vertices one to one, so the raw file values replace
    // the world-space ones wholesale.
    if (accessor.count == uint64_t(mesh.vertexCount)) {
        target.assign(values.begin(), values.end());
        return true;
    }
    // Otherwise the mesh must have been expanded from the primitive's indices: no 16-bit indices
    // are left and an index accessor exists.
    if (!mesh.indices.empty() || primitive.indices < 0) return false;
    const Accessor& indices = doc.accessors[size_t(primitive.indices)];
    // After expansion there is one vertex per index, and vertex j is the vertex that index j
    // names. For example, indices 0,1,2,2,1,3 give 6 vertices, and vertex 4 takes file triple 1.
    if (indices.count != uint64_t(mesh.vertexCount) || target.size() < vertices * 3) return false;
    for (size_t j = 0; j < vertices; ++j) {
        const uint32_t index = readIndex(doc, indices, j);
        if (index >= accessor.count) return false;
        for (size_t k = 0; k < 3; ++k) target[j * 3 + k] = values[size_t(index) * 3 + k];
    }
    return true;
}

void restoreSkinnedVertices(Models::Mesh& mesh, const Document& doc, const Primitive& primitive) {
    if (const Attribute* position = firstAttribute(primitive, AttributeKind::Position, 0))
        rereadTriples(doc, primitive, doc.accessors[size_t(position->accessor)], mesh, mesh.positions);
    if (const Attribute* normal = firstAttribute(primitive, AttributeKind::Normal, 0))
        rereadTriples(doc, primitive, doc.accessors[size_t(normal->accessor)], mesh, mesh.normals);
    // The skinning copies exist only for a model with bones; they are refreshed so they start from
    // the restored data.
    if (!mesh.animPositions.empty() && !mesh.positions.empty()) mesh.animPositions = mesh.positions;
    if (!mesh.animNormals.empty() && !mesh.normals.empty()) mesh.animNormals = mesh.normals;
}

void refuseMesh(Models::Mesh& mesh) {
    TraceLog::warning("MODEL: Mesh with 32-bit indices could not be rebuilt and is left out");
    Models::freeMeshArrays(mesh);
}

bool differsFrom(float value, float expected) { return !(value == expected); }

}  // namespace

std::string gltfImageLabel(const ImageDef& image) {
    if (image.hasUri && !startsWithDataPrefix(image.uri)) {
        return pathToUtf8(pathFromUtf8(percentDecode(image.uri)).filename());
    }
    if (!image.name.empty()) return image.name;
    return tr("embedded image");
}

void repairGltfMesh(Models::Mesh& mesh, const Document& doc, int nodeIndex, const Primitive& primitive) {
    const Node& node = doc.nodes[size_t(nodeIndex)];
    bool reversed = false;
    // Skinned meshes get their untransformed file vertices back. Only unskinned meshes are checked
    // for a mirroring world matrix, whose negative determinant turns the triangle winding inside
    // out.
    if (node.skin >= 0) {
        restoreSkinnedVertices(mesh, doc, primitive);
    } else if (ModelMath::linearDeterminant(GltfLoader::worldMatrix(doc, nodeIndex)) < 0) {
        reversed = true;
        // A mirror also flips handedness, so the sign in each tangent's fourth component (offsets
        // 3, 7, 11, ...) is negated.
        for (size_t i = 3; i < mesh.tangents.size(); i += 4) mesh.tangents[i] = -mesh.tangents[i];
    }
    const Accessor* indices = primitive.indices >= 0 ? &doc.accessors[size_t(primitive.indices)] : nullptr;
    // The 32-bit indices all fit 16 bits, yet the mesh has more than 65535 vertices. The full list
    // is re-read and the mesh is rebuilt without indices, with any winding swap folded into that
    // list.
    if (indices && indices->componentType == U32 && mesh.vertexCount > 65535 && !mesh.indices.empty()) {
        std::vector<uint32_t> list(size_t(indices->count));
        for (size_t i = 0; i < list.size(); ++i) list[i] = readIndex(doc, *indices, i);
        // Swapping the second and third index of each triangle reverses its winding: 0,1,2 becomes
        // 0,2,1.
        if (reversed)
            for (size_t i = 0; i + 2 < list.size(); i += 3) std::swap(list[i + 1], list[i + 2]);
        if (!Models::expandMeshByIndices(mesh, list)) refuseMesh(mesh);
        return;
    }
    if (!reversed) return;
    if (!mesh.indices.empty()) {
        for (size_t t = 0; t < size_t(mesh.triangleCount) && t * 3 + 2 < mesh.indices.size(); ++t)
            std::swap(mesh.indices[t * 3 + 1], mesh.indices[t * 3 + 2]);
        return;
    }
    // An unindexed mesh gets an identity list with each triple swapped, which reorders the
    // vertices themselves: 6 vertices become 0,2,1,3,5,4.
    std::vector<uint32_t> list(size_t(std::max(mesh.vertexCount, 0)));
    for (size_t i = 0; i < list.size(); ++i) list[i] = uint32_t(i);
    for (size_t i = 0; i + 2 < list.size(); i += 3) std::swap(list[i + 1], list[i + 2]);
    if (!Models::expandMeshByIndices(mesh, list)) refuseMesh(mesh);
}

Models::ModelImportInfo finishGltfModel(Models::Model& model, const std::string& path) {
    Models::ModelImportInfo info;
    info.fromGltf = true;
    Document doc;
    // Opened without logging; on failure only fromGltf is set and the model stays untouched.
    if (!GltfLoader::openGltf(path, doc, false)) return info;

    info.skinCount = int32_t(doc.skins.size());
    info.animationCount = int32_t(doc.animations.size());
    size_t meshIndex = 0;
    for (size_t n = 0; n < doc.nodes.size(); ++n) {
        const Node& node = doc.nodes[n];
        if (node.mesh < 0) continue;
        ++info.meshNodeCount;
        for (const Primitive& primitive : doc.meshes[size_t(node.mesh)].primitives) {
            if (primitive.mode != Triangles) continue;
            info.morphTargetCount += int32_t(primitive.targets.size());
            if (firstAttribute(primitive, AttributeKind::TexCoord, 1)) info.hasSecondUvSet = true;
            // If the model holds fewer meshes than the file has triangle primitives, repairs stop
            // for this node rather than index past the end.
            if (meshIndex >= model.meshes.size()) break;
            repairGltfMesh(model.meshes[meshIndex], doc, int(n), primitive);
            ++meshIndex;
        }
    }

    // Model material 0 is the default, so file material k is model material k+1 and name slot 0
    // stays empty.
    info.materialNames.assign(model.materials.size(), std::string());
    for (size_t k = 0; k < doc.materials.size() && k + 1 < model.materials.size(); ++k) {
        const Material& material = doc.materials[k];
        if (material.hasName) info.materialNames[k + 1] = sanitizeUtf8(material.name);
        // Any factor other than metallic 0, roughness 1 and black emission marks the file as using
        // material factors.
        if (differsFrom(material.metallicFactor, 0) || differsFrom(material.roughnessFactor, 1) ||
            differsFrom(material.emissiveFactor[0], 0) || differsFrom(material.emissiveFactor[1], 0) ||
            differsFrom(material.emissiveFactor[2], 0))
            info.hasMaterialFactors = true;
        if (material.alphaMode != "OPAQUE") info.hasAlphaMode = true;
        if (material.doubleSided) info.hasDoubleSided = true;
        const auto& maps = model.materials[k + 1].maps;
        const std::pair<const TextureRef*, MapSlot> checks[] = {
            {&material.baseColorTexture, MapSlot::Albedo},     {&material.metallicRoughnessTexture, MapSlot::Roughness},
            {&material.normalTexture, MapSlot::Normal},        {&material.occlusionTexture, MapSlot::Occlusion},
            {&material.emissiveTexture, MapSlot::Emission}};
        // A reference to an image whose map came out without a texture lists that image's label
        // once.
        for (const auto& [ref, slot] : checks) {
            if (ref->texture < 0) continue;
            const int image = doc.textures[size_t(ref->texture)].image;
            if (image < 0 || Models::mapHasTexture(maps[slot])) continue;
            Models::appendUnique(info.missingTextures, gltfImageLabel(doc.images[size_t(image)]));
        }
    }
    info.rig = ModelAnim::buildRigFromGltf(doc, model);
    return info;
}

}  // namespace GltfFinish
