/*
 * Converts an FBX material, as the reader leaves it, into a colour plus texture references, and
 * later turns those references into images. readFbxMaterial opens no file. It appends one
 * TextureUse per filled map and copies each embedded image's bytes into `stored` once, using
 * `storedFrom` to recognise images already seen. loadFbxTexture runs afterwards with the model
 * folder: it decodes the stored bytes or searches the folder for the named file, and records every
 * map it cannot fill in the missing list.
 */
#include "models/fbx_material.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/color_math.h"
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

// Reads the property under the raw key with texture type and index 0.
bool readColor(const aiMaterial& material, const char* key, aiColor3D& color) {
    return material.Get(key, 0, 0, color) == AI_SUCCESS;
}

// The texture name the material gives for `type`; false when it has none.
bool textureName(const aiMaterial& material, aiTextureType type, std::string& name) {
    // Only the first texture of each type is used.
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

TextureId decodeStored(const StoredImage& stored, const std::string& name, Models::DeferredImageList& images) {
    // Empty bytes yield id 0, which loadFbxTexture treats as not decoded and reports as missing.
    if (stored.bytes.empty()) return 0;
    // The extension comes from the last component of the name; with none, the bytes are decoded as
    // PNG.
    std::string extension = lowerExtension(Models::referenceFileName(name));
    if (extension.empty()) extension = ".png";
    DecodedImage decoded = decodeImageBytes(stored.bytes.data(), stored.bytes.size(), extension);
    return images.add(std::move(decoded.image));
}

}  // namespace

Color diffuseColor(const aiMaterial& material) {
    aiColor3D color(1.0f, 1.0f, 1.0f);
    // Because of the `found ||` short-circuit, the first key that succeeds supplies the colour and
    // the later keys are not read.
    bool found = material.Get(AI_MATKEY_BASE_COLOR, color) == AI_SUCCESS;
    for (const char* key : baseColorKeys) found = found || readColor(material, key, color);
    // If the diffuse colour also fails, the colour is reset to white.
    if (!found && material.Get(AI_MATKEY_COLOR_DIFFUSE, color) != AI_SUCCESS) color = aiColor3D(1.0f, 1.0f, 1.0f);
    return Color{unitToByte(color.r), unitToByte(color.g), unitToByte(color.b), 255};
}

std::string absoluteFileInsideFolder(const std::string& modelFolder, const std::string& name) {
    const fs::path file = pathFromUtf8(forwardSlashes(name));
    // Relative names give "" here, since they are handled by findTextureFile.
    if (file.empty() || !file.is_absolute()) return std::string();
    const std::string real = Models::realPathInsideFolder(modelFolder, pathToUtf8(file));
    std::error_code error;
    // The error_code overload makes a filesystem failure count as "not a regular file" instead of
    // throwing.
    if (real.empty() || !fs::is_regular_file(pathFromUtf8(real), error)) return std::string();
    return real;
}

MaterialRead readFbxMaterial(const aiScene& scene, const aiMaterial& material, int materialIndex,
                             std::vector<TextureUse>& uses, std::vector<StoredImage>& stored,
                             std::vector<const aiTexture*>& storedFrom) {
    struct MapSource {
        MapSlot slot;
        aiTextureType preferred, fallback;
    };
    // The table's order fixes the order of the uses appended for each material. aiTextureType_NONE
    // means the map has no fallback type.
    static const MapSource sources[] = {
        {MapSlot::Albedo, aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE},
        {MapSlot::Normal, aiTextureType_NORMAL_CAMERA, aiTextureType_NORMALS},
        {MapSlot::Emission, aiTextureType_EMISSION_COLOR, aiTextureType_EMISSIVE},
        {MapSlot::Roughness, aiTextureType_DIFFUSE_ROUGHNESS, aiTextureType_NONE},
        {MapSlot::Metalness, aiTextureType_METALNESS, aiTextureType_NONE},
        {MapSlot::Occlusion, aiTextureType_AMBIENT_OCCLUSION, aiTextureType_NONE},
    };
    for (const MapSource& source : sources) {
        std::string name;
        // Tries the preferred type first, then the fallback; a map with neither adds no use.
        if (!textureName(material, source.preferred, name) &&
            (source.fallback == aiTextureType_NONE || !textureName(material, source.fallback, name)))
            continue;
        TextureUse use{materialIndex, int(source.slot), name, -1};
        if (const aiTexture* embedded = FbxScene::embeddedTexture(scene, name)) {
            // "*N" names no file; the image's own name does.
            if (!name.empty() && name[0] == '*') use.name = embedded->mFilename.C_Str();
            // Linear search by scene pointer. If materials 0 and 1 both use the same embedded
            // image, the second search finds index 0 and no new entry is made.
            size_t index = 0;
            while (index < storedFrom.size() && storedFrom[index] != embedded) ++index;
            if (index == storedFrom.size()) {
                StoredImage image;
                // The file's images are compressed files; raw texels never
                // come from FBX.
                if (embedded->mHeight == 0 && embedded->pcData && embedded->mWidth > 0) {
                    const auto* bytes = reinterpret_cast<const uint8_t*>(embedded->pcData);
                    image.bytes.assign(bytes, bytes + embedded->mWidth);
                }
                // Pushed even when empty, so `stored` and `storedFrom` stay the same length and
                // share indices.
                stored.push_back(std::move(image));
                storedFrom.push_back(embedded);
            }
            use.storedImage = int(index);
        }
        uses.push_back(std::move(use));
    }
    // The name is taken unchanged; finishFbxModel sanitises it.
    return MaterialRead{material.GetName().C_Str(), diffuseColor(material)};
}

Models::Material materialWithColor(Color diffuse) {
    Models::Material out = Models::defaultMaterial();
    out.maps[MapSlot::Albedo].color = diffuse;
    return out;
}

void loadFbxTexture(Models::Material& material, const TextureUse& use, const std::vector<StoredImage>& stored,
                    const std::string& modelFolder, std::vector<std::string>& missing,
                    Models::DeferredImageList& images) {
    TextureId texture = 0;
    // A stored index past the end leaves the texture at 0, so the use is reported as missing.
    if (use.storedImage >= 0) {
        if (size_t(use.storedImage) < stored.size())
            texture = decodeStored(stored[size_t(use.storedImage)], use.name, images);
    } else {
        std::string found = Models::findTextureFile(modelFolder, use.name);
        // An absolute path is tried only after the folder search finds nothing.
        if (found.empty()) found = absoluteFileInsideFolder(modelFolder, use.name);
        if (!found.empty()) texture = images.loadImage(found);
    }
    // A texture whose slot is out of range is reported as missing rather than written outside
    // `maps`.
    if (texture != 0 && use.slot >= 0 && use.slot < mapSlotCount) {
        material.maps[size_t(use.slot)].texture = texture;
        return;
    }
    Models::appendUnique(missing, use.name.empty() ? std::string("embedded image")
                                                   : sanitizeUtf8(Models::referenceFileName(use.name)));
}

}  // namespace FbxMaterial
