#include "models/fbx_material.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "io/file_types.h"
#include "io/safe_file.h"
#include "models/fbx_mesh.h"
#include "models/fbx_scene.h"
#include "models/model_paths.h"
#include "platform/image_decode.h"

namespace fs = std::filesystem;

namespace FbxMaterial {

namespace {

// PBR base colour values as the reader leaves them: its own key, or the
// raw property of the shader that wrote the material.
const char* const baseColorKeys[] = {"$raw.Maya|baseColor", "$raw.Maya|base_color",
                                     "$raw.3dsMax|Parameters|base_color"};

bool readColor(const aiMaterial& material, const char* key, aiColor3D& color) {
    return material.Get(key, 0, 0, color) == AI_SUCCESS;
}

Color diffuseColor(const aiMaterial& material) {
    aiColor3D color(1.0f, 1.0f, 1.0f);
    bool found = material.Get(AI_MATKEY_BASE_COLOR, color) == AI_SUCCESS;
    for (const char* key : baseColorKeys) found = found || readColor(material, key, color);
    if (!found && material.Get(AI_MATKEY_COLOR_DIFFUSE, color) != AI_SUCCESS) color = aiColor3D(1.0f, 1.0f, 1.0f);
    return Color{FbxMesh::unitToByte(color.r), FbxMesh::unitToByte(color.g), FbxMesh::unitToByte(color.b), 255};
}

// The texture name the material gives for `type`; false when it has none.
bool textureName(const aiMaterial& material, aiTextureType type, std::string& name) {
    if (material.GetTextureCount(type) == 0) return false;
    aiString path;
    if (material.GetTexture(type, 0, &path) != AI_SUCCESS) return false;
    name = path.C_Str();
    return true;
}

std::string forwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

Texture2D decodeEmbedded(const aiTexture& texture, const std::string& name, Models::DeferredImageList& images) {
    // The file's images are compressed files; raw texels never come from FBX.
    if (texture.mHeight != 0 || !texture.pcData || texture.mWidth == 0) return Texture2D{};
    std::string extension = lowerExtension(Models::referenceFileName(name));
    if (extension.empty()) extension = ".png";
    DecodedImage decoded =
        decodeImageBytes(reinterpret_cast<const uint8_t*>(texture.pcData), texture.mWidth, extension);
    return images.add(std::move(decoded.image));
}

}  // namespace

std::string absoluteFileInsideFolder(const std::string& modelFolder, const std::string& name) {
    const fs::path file = pathFromUtf8(forwardSlashes(name));
    if (file.empty() || !file.is_absolute()) return std::string();
    const std::string real = Models::realPathInsideFolder(modelFolder, pathToUtf8(file));
    std::error_code error;
    if (real.empty() || !fs::is_regular_file(pathFromUtf8(real), error)) return std::string();
    return real;
}

void loadFbxTexture(Models::Material& material, int slot, const aiScene& scene, const std::string& name,
                    const std::string& modelFolder, std::vector<std::string>& missing,
                    Models::DeferredImageList& images) {
    Texture2D texture{};
    std::string label = name;
    if (const aiTexture* embedded = FbxScene::embeddedTexture(scene, name)) {
        // "*N" names no file; the image's own name does.
        if (!name.empty() && name[0] == '*') label = embedded->mFilename.C_Str();
        texture = decodeEmbedded(*embedded, label, images);
    } else {
        std::string found = Models::findTextureFile(modelFolder, name);
        if (found.empty()) found = absoluteFileInsideFolder(modelFolder, name);
        if (!found.empty()) texture = images.loadImage(found);
    }
    if (texture.id != 0) {
        material.maps[size_t(slot)].texture = texture;
        return;
    }
    Models::appendUnique(missing, label.empty() ? std::string("embedded image")
                                                : sanitizeUtf8(Models::referenceFileName(label)));
}

Models::Material convertFbxMaterial(const aiScene& scene, const aiMaterial& material, const std::string& modelFolder,
                                    std::vector<std::string>& missing, Models::DeferredImageList& images) {
    Models::Material out = Models::defaultMaterial();
    out.maps[Models::MapAlbedo].color = diffuseColor(material);
    struct MapSource {
        int slot;
        aiTextureType preferred, fallback;
    };
    static const MapSource sources[] = {
        {Models::MapAlbedo, aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE},
        {Models::MapNormal, aiTextureType_NORMAL_CAMERA, aiTextureType_NORMALS},
        {Models::MapEmission, aiTextureType_EMISSION_COLOR, aiTextureType_EMISSIVE},
        {Models::MapRoughness, aiTextureType_DIFFUSE_ROUGHNESS, aiTextureType_NONE},
        {Models::MapMetalness, aiTextureType_METALNESS, aiTextureType_NONE},
        {Models::MapOcclusion, aiTextureType_AMBIENT_OCCLUSION, aiTextureType_NONE},
    };
    for (const MapSource& source : sources) {
        std::string name;
        if (textureName(material, source.preferred, name) ||
            (source.fallback != aiTextureType_NONE && textureName(material, source.fallback, name)))
            loadFbxTexture(out, source.slot, scene, name, modelFolder, missing, images);
    }
    return out;
}

}  // namespace FbxMaterial
