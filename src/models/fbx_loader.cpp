/*
 * Turns FBX bytes into a Model in two stages that communicate only through FbxRead. readFbx runs
 * the reader (with or without the prechecks), maps the scene's materials to model material
 * indices, counts skinned and morphing nodes, and converts every triangle-bearing part into world
 * space. It also gathers each file material's colour and texture uses. finishFbxModel then copies
 * the counts into the ModelImportInfo, resolves the textures and builds the Model.
 * modelFromFbxBytes and loadFbxModel chain the two stages in this process.
 */
#include "models/fbx_loader.h"

#include <assimp/scene.h>

#include <fstream>
#include <iterator>

#include "io/safe_file.h"
#include "models/fbx_material.h"
#include "models/fbx_mesh.h"
#include "models/fbx_scene.h"
#include "models/model_paths.h"
#include "platform/text.h"

namespace FbxLoader {

namespace {

// A null face array counts as having no triangle; one face with exactly three indices is enough.
bool hasTriangle(const aiMesh& mesh) {
    if (!mesh.mFaces) return false;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        if (mesh.mFaces[f].mNumIndices == 3) return true;
    return false;
}

// Returns null for an out-of-range index or a missing mesh array, so callers skip such slots
// instead of reading past the scene's meshes.
const aiMesh* meshAt(const aiScene& scene, unsigned index) {
    return scene.mMeshes && index < scene.mNumMeshes ? scene.mMeshes[index] : nullptr;
}

// Nodes carrying a mesh that matches `test`: the reader splits one mesh into
// a mesh per material, so a node stands for the mesh's deformer.
template <typename Test>
int32_t nodesWithMesh(const aiScene& scene, const std::vector<FbxScene::PlacedNode>& nodes, Test test) {
    // Counts nodes, not parts. A node whose three split parts all have bones adds 1, because of
    // the break below.
    int32_t count = 0;
    for (const FbxScene::PlacedNode& placed : nodes) {
        for (unsigned i = 0; i < placed.node->mNumMeshes; ++i) {
            const aiMesh* mesh = meshAt(scene, placed.node->mMeshes[i]);
            if (mesh && test(*mesh)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

}  // namespace

FbxRead readFbx(const void* bytes, size_t size, Prechecks prechecks) {
    FbxRead out;
    // With Prechecks::DoneByCaller the checked entry point is used, so the caller must already
    // have run the prechecks on these exact bytes.
    const FbxScene::ReadScene read = prechecks == Prechecks::Run ? FbxScene::readFbxBytes(bytes, size)
                                                                 : FbxScene::readCheckedFbxBytes(bytes, size);
    // outcome keeps its default ReaderFailed here, and every count stays zero.
    if (!read.scene) {
        out.readerMessage = read.error;
        return out;
    }
    const aiScene& scene = *read.scene;
    const std::vector<FbxScene::PlacedNode> nodes = FbxScene::placedNodes(scene);

    // The file's materials keep their order; the reader's stand-ins fold
    // into the default material, which comes last.
    std::vector<const aiMaterial*> fileMaterials;
    std::vector<int> modelMaterialOf(scene.mMaterials ? scene.mNumMaterials : 0, -1);
    for (size_t i = 0; i < modelMaterialOf.size(); ++i) {
        const aiMaterial* material = scene.mMaterials[i];
        if (!material || FbxScene::isStandInMaterial(*material)) continue;
        modelMaterialOf[i] = int(fileMaterials.size());
        fileMaterials.push_back(material);
    }
    // Equals the number of file materials, which is the slot finishFbxModel appends the default
    // material to after them.
    const int defaultMaterial = int(fileMaterials.size());

    out.skinCount = nodesWithMesh(scene, nodes, [](const aiMesh& m) { return m.mNumBones > 0; });
    out.animationCount = int32_t(scene.mNumAnimations);
    out.morphTargetCount = nodesWithMesh(scene, nodes, [](const aiMesh& m) { return m.mNumAnimMeshes > 0; });
    out.hasMaterialFactors = !fileMaterials.empty();

    const FbxSpace::Affine toWorld = FbxSpace::toTargetSpace(FbxScene::fileAxes(scene));
    for (const FbxScene::PlacedNode& placed : nodes) {
        const aiNode& node = *placed.node;
        bool anyTriangle = false;
        for (unsigned i = 0; i < node.mNumMeshes && !anyTriangle; ++i) {
            const aiMesh* part = meshAt(scene, node.mMeshes[i]);
            anyTriangle = part && hasTriangle(*part);
        }
        if (!anyTriangle) continue;
        // Counted as soon as one part has a triangle, even if every part then fails conversion
        // below.
        ++out.meshNodeCount;
        // Combines the node's placement in the file with the change from the file's axes to the
        // target space.
        const FbxSpace::Affine geometryToWorld = FbxSpace::multiply(toWorld, placed.toFile);
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const aiMesh* part = meshAt(scene, node.mMeshes[i]);
            Models::Mesh mesh;
            // A failed part adds neither a mesh nor a material entry, so meshes and meshMaterial
            // stay the same length.
            if (!part || !FbxMesh::convertFbxMeshes(*part, geometryToWorld, mesh)) continue;
            const unsigned source = part->mMaterialIndex;
            // An out-of-range index, or one mapped to -1, falls back to the default material.
            const int material = source < modelMaterialOf.size() && modelMaterialOf[source] >= 0
                                     ? modelMaterialOf[source]
                                     : defaultMaterial;
            out.meshes.push_back(std::move(mesh));
            out.meshMaterial.push_back(material);
        }
    }
    // The counts are already filled in, but no materials are read when nothing is drawable.
    if (out.meshes.empty()) {
        out.outcome = FbxRead::Outcome::NoTriangleMeshes;
        return out;
    }
    // Shared by every material, so an embedded image used by several materials is stored only
    // once.
    std::vector<const aiTexture*> storedFrom;
    for (size_t i = 0; i < fileMaterials.size(); ++i)
        out.materials.push_back(FbxMaterial::readFbxMaterial(scene, *fileMaterials[i], int(i), out.textures,
                                                             out.storedImages, storedFrom));
    out.outcome = FbxRead::Outcome::Read;
    return out;
}

Models::Model finishFbxModel(FbxRead read, const std::string& modelFolder, Models::ModelImportInfo& info,
                             std::string& error, Models::DeferredImageList& images) {
    // Returns before touching info, which stays as the caller left it.
    if (read.outcome == FbxRead::Outcome::ReaderFailed) {
        error = read.readerMessage;
        return Models::Model{};
    }
    info.skinCount = read.skinCount;
    info.animationCount = read.animationCount;
    info.morphTargetCount = read.morphTargetCount;
    // Only meshNodeCount accumulates; the other facts overwrite what info held.
    info.meshNodeCount += read.meshNodeCount;
    info.hasMaterialFactors = read.hasMaterialFactors;
    // Covers NoTriangleMeshes, and also a Read outcome with no meshes.
    if (read.outcome != FbxRead::Outcome::Read || read.meshes.empty()) {
        error = tr("The file has no triangle meshes.");
        return Models::Model{};
    }
    Models::Model model;
    model.meshes = std::move(read.meshes);
    model.meshMaterial = std::move(read.meshMaterial);
    info.materialNames.clear();
    // Each material's maps in turn, so the images join the list, and the
    // missing names the list of them, in the order the maps are met.
    size_t use = 0;
    // The cursor `use` runs once across all materials. It relies on readFbx appending the texture
    // uses grouped by material in ascending order. For uses tagged [0, 0, 1], material 0 takes the
    // first two and material 1 takes the third.
    for (size_t m = 0; m < read.materials.size(); ++m) {
        Models::Material material = FbxMaterial::materialWithColor(read.materials[m].diffuse);
        for (; use < read.textures.size() && read.textures[use].material == int(m); ++use)
            FbxMaterial::loadFbxTexture(material, read.textures[use], read.storedImages, modelFolder,
                                        info.missingTextures, images);
        model.materials.push_back(std::move(material));
        info.materialNames.push_back(sanitizeUtf8(read.materials[m].name));
    }
    // Appended after the file materials with an empty name, matching the index readFbx gave to
    // parts without a usable material.
    model.materials.push_back(Models::defaultMaterial());
    info.materialNames.emplace_back();
    model.transform = ModelMath::identity();
    return model;
}

Models::Model modelFromFbxBytes(const void* bytes, size_t size, const std::string& modelFolder,
                                Models::ModelImportInfo& info, std::string& error, Models::DeferredImageList& images) {
    return finishFbxModel(readFbx(bytes, size), modelFolder, info, error, images);
}

Models::Model loadFbxModel(const std::string& path, Models::ModelImportInfo& info, std::string& error,
                           Models::DeferredImageList& images) {
    // Opened in binary mode, because the reader needs the exact bytes of a binary FBX.
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    if (!in) {
        error = tr("The file could not be opened.");
        return Models::Model{};
    }
    // The whole file is read into memory before any parsing.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Texture names are then looked up relative to the model file's directory.
    return modelFromFbxBytes(bytes.data(), bytes.size(), Models::modelDirectory(path), info, error, images);
}

}  // namespace FbxLoader
