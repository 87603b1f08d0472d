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

bool hasTriangle(const aiMesh& mesh) {
    if (!mesh.mFaces) return false;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        if (mesh.mFaces[f].mNumIndices == 3) return true;
    return false;
}

const aiMesh* meshAt(const aiScene& scene, unsigned index) {
    return scene.mMeshes && index < scene.mNumMeshes ? scene.mMeshes[index] : nullptr;
}

// Nodes carrying a mesh that matches `test`: the reader splits one mesh into
// a mesh per material, so a node stands for the mesh's deformer.
template <typename Test>
int32_t nodesWithMesh(const aiScene& scene, const std::vector<FbxScene::PlacedNode>& nodes, Test test) {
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

Models::Model modelFromFbxBytes(const void* bytes, size_t size, const std::string& modelFolder,
                                Models::ModelImportInfo& info, std::string& error, Models::DeferredImageList& images) {
    const FbxScene::ReadScene read = FbxScene::readFbxBytes(bytes, size);
    if (!read.scene) {
        error = read.error;
        return Models::Model{};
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
    const int defaultMaterial = int(fileMaterials.size());

    info.skinCount = nodesWithMesh(scene, nodes, [](const aiMesh& m) { return m.mNumBones > 0; });
    info.animationCount = int32_t(scene.mNumAnimations);
    info.morphTargetCount = nodesWithMesh(scene, nodes, [](const aiMesh& m) { return m.mNumAnimMeshes > 0; });
    info.hasMaterialFactors = !fileMaterials.empty();

    const FbxSpace::Affine toWorld = FbxSpace::toTargetSpace(FbxScene::fileAxes(scene));
    Models::Model model;
    for (const FbxScene::PlacedNode& placed : nodes) {
        const aiNode& node = *placed.node;
        bool anyTriangle = false;
        for (unsigned i = 0; i < node.mNumMeshes && !anyTriangle; ++i) {
            const aiMesh* part = meshAt(scene, node.mMeshes[i]);
            anyTriangle = part && hasTriangle(*part);
        }
        if (!anyTriangle) continue;
        ++info.meshNodeCount;
        const FbxSpace::Affine geometryToWorld = FbxSpace::multiply(toWorld, placed.toFile);
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const aiMesh* part = meshAt(scene, node.mMeshes[i]);
            Models::Mesh mesh;
            if (!part || !FbxMesh::convertFbxMeshes(*part, geometryToWorld, mesh)) continue;
            const unsigned source = part->mMaterialIndex;
            const int material = source < modelMaterialOf.size() && modelMaterialOf[source] >= 0
                                     ? modelMaterialOf[source]
                                     : defaultMaterial;
            model.meshes.push_back(std::move(mesh));
            model.meshMaterial.push_back(material);
        }
    }
    if (model.meshes.empty()) {
        error = tr("The file has no triangle meshes.");
        return Models::Model{};
    }

    info.materialNames.clear();
    for (const aiMaterial* material : fileMaterials) {
        model.materials.push_back(
            FbxMaterial::convertFbxMaterial(scene, *material, modelFolder, info.missingTextures, images));
        info.materialNames.push_back(sanitizeUtf8(material->GetName().C_Str()));
    }
    model.materials.push_back(Models::defaultMaterial());
    info.materialNames.emplace_back();
    model.transform = ModelMath::identity();
    return model;
}

Models::Model loadFbxModel(const std::string& path, Models::ModelImportInfo& info, std::string& error,
                           Models::DeferredImageList& images) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    if (!in) {
        error = tr("The file could not be opened.");
        return Models::Model{};
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return modelFromFbxBytes(bytes.data(), bytes.size(), Models::modelDirectory(path), info, error, images);
}

}  // namespace FbxLoader
