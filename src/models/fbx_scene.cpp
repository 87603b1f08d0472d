#include "models/fbx_scene.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <exception>
#include <string>
#include <string_view>

#include "models/fbx_connections.h"

namespace FbxScene {

ReadScene::ReadScene() = default;
ReadScene::ReadScene(ReadScene&&) noexcept = default;
ReadScene& ReadScene::operator=(ReadScene&&) noexcept = default;
ReadScene::~ReadScene() = default;

namespace {

bool isBase64Digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Whole groups of four digits, the last group ending in at most two '='.
bool isBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    size_t digits = text.size();
    if (text[digits - 1] == '=') --digits;
    if (text[digits - 1] == '=') --digits;
    for (size_t k = 0; k < digits; ++k)
        if (!isBase64Digit(text[k])) return false;
    return true;
}

}  // namespace

bool asciiContentIsBase64(std::string_view text) {
    constexpr std::string_view binaryMagic("Kaydara FBX Binary", 18);
    if (text.substr(0, binaryMagic.size()) == binaryMagic) return true;
    auto separates = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '{' || c == '}'; };
    // Steps through the text as the reader splits it: quoted strings,
    // comments from ';' to the end of the line, and words, a word followed
    // by ':' being a key.
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (separates(c) || c == ':') {
            ++i;
        } else if (c == '"') {
            const size_t close = text.find('"', i + 1);
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == ';') {
            const size_t lineEnd = text.find('\n', i);
            i = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        } else {
            size_t end = i;
            while (end < text.size() && !separates(text[end]) && text[end] != '"' && text[end] != ';' && text[end] != ':') ++end;
            const bool contentKey = end < text.size() && text[end] == ':' && text.substr(i, end - i) == "Content";
            i = end;
            if (!contentKey) continue;
            // Its value: quoted strings, separated by commas and white space.
            i = end + 1;
            for (;;) {
                while (i < text.size() && (separates(text[i]) && text[i] != '{' && text[i] != '}')) ++i;
                if (i >= text.size() || text[i] != '"') break;
                const size_t close = text.find('"', i + 1);
                if (close == std::string_view::npos || !isBase64(text.substr(i + 1, close - i - 1))) return false;
                i = close + 1;
            }
            // Anything else before the next key or bracket would be one more
            // piece of the value, which the reader measures as a quoted string.
            if (i < text.size() && text[i] != '{' && text[i] != '}') {
                size_t wordEnd = i;
                while (wordEnd < text.size() && !separates(text[wordEnd]) && text[wordEnd] != '"' && text[wordEnd] != ':') ++wordEnd;
                if (wordEnd >= text.size() || text[wordEnd] != ':') return false;
            }
        }
    }
    return true;
}

std::string precheckFbxBytes(const void* bytes, size_t size) {
    const std::string_view text(static_cast<const char*>(bytes), size);
    // The reader frees an embedded image twice when its text is not base64.
    if (!asciiContentIsBase64(text)) return "An image stored in the file is damaged.";
    // The reader follows object links without end when they loop.
    if (FbxConnections::linksFormLoop(text)) return "The objects in the file are connected in a loop.";
    return std::string();
}

ReadScene readFbxBytes(const void* bytes, size_t size) {
    std::string refused = precheckFbxBytes(bytes, size);
    if (refused.empty()) return readCheckedFbxBytes(bytes, size);
    ReadScene out;
    out.error = std::move(refused);
    return out;
}

ReadScene readCheckedFbxBytes(const void* bytes, size_t size) {
    ReadScene out;
    out.importer = std::make_unique<Assimp::Importer>();
    // Only FBX: from memory the reader is chosen by the hint's extension,
    // which only the FBX reader claims. Validation refuses a scene whose
    // indices point outside its arrays.
    const unsigned steps = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_ValidateDataStructure;
    try {
        out.scene = out.importer->ReadFileFromMemory(bytes, size, steps, "fbx");
        if (!out.scene) out.error = out.importer->GetErrorString();
    } catch (const std::exception& e) {
        out.scene = nullptr;
        out.error = e.what();
    }
    if (!out.scene && out.error.empty()) out.error = "The FBX data could not be read.";
    return out;
}

namespace {

bool metadataNumber(const aiScene& scene, const char* key, double& value) {
    const aiMetadata* data = scene.mMetaData;
    if (!data) return false;
    for (unsigned i = 0; i < data->mNumProperties; ++i) {
        if (std::string(data->mKeys[i].C_Str()) != key) continue;
        const aiMetadataEntry& entry = data->mValues[i];
        if (!entry.mData) return false;
        switch (entry.mType) {
        case AI_INT32: value = *static_cast<const int32_t*>(entry.mData); return true;
        case AI_UINT64: value = double(*static_cast<const uint64_t*>(entry.mData)); return true;
        case AI_FLOAT: value = *static_cast<const float*>(entry.mData); return true;
        case AI_DOUBLE: value = *static_cast<const double*>(entry.mData); return true;
        default: return false;
        }
    }
    return false;
}

int metadataInt(const aiScene& scene, const char* key, int fallback) {
    double value = 0;
    if (!metadataNumber(scene, key, value) || !(value >= -1e6 && value <= 1e6)) return fallback;
    return int(value);
}

}  // namespace

FbxSpace::FileAxes fileAxes(const aiScene& scene) {
    FbxSpace::FileAxes axes;
    axes.right = metadataInt(scene, "CoordAxis", axes.right);
    axes.rightSign = metadataInt(scene, "CoordAxisSign", axes.rightSign);
    axes.up = metadataInt(scene, "UpAxis", axes.up);
    axes.upSign = metadataInt(scene, "UpAxisSign", axes.upSign);
    axes.front = metadataInt(scene, "FrontAxis", axes.front);
    axes.frontSign = metadataInt(scene, "FrontAxisSign", axes.frontSign);
    double unit = 1.0;
    if (metadataNumber(scene, "UnitScaleFactor", unit)) axes.unitScaleFactor = unit;
    return FbxSpace::sanitized(axes);
}

FbxSpace::Affine nodeTransform(const aiNode& node) {
    const aiMatrix4x4& t = node.mTransformation;
    FbxSpace::Affine out;
    out.m = {{{t.a1, t.a2, t.a3, t.a4}, {t.b1, t.b2, t.b3, t.b4}, {t.c1, t.c2, t.c3, t.c4}}};
    return out;
}

std::vector<PlacedNode> placedNodes(const aiScene& scene) {
    std::vector<PlacedNode> out;
    if (!scene.mRootNode) return out;
    // An explicit stack: a file may nest nodes deeper than the call stack.
    std::vector<PlacedNode> pending{{scene.mRootNode, nodeTransform(*scene.mRootNode)}};
    while (!pending.empty()) {
        const PlacedNode placed = pending.back();
        pending.pop_back();
        out.push_back(placed);
        const aiNode& node = *placed.node;
        for (unsigned i = node.mNumChildren; i-- > 0;) {
            const aiNode* child = node.mChildren[i];
            if (child) pending.push_back({child, FbxSpace::multiply(placed.toFile, nodeTransform(*child))});
        }
    }
    return out;
}

bool isStandInMaterial(const aiMaterial& material) {
    // The reader's own material has only a name and a diffuse colour; every
    // material read from the file also carries a shading model.
    int shading = 0;
    return material.GetName() == aiString(AI_DEFAULT_MATERIAL_NAME) &&
           material.Get(AI_MATKEY_SHADING_MODEL, shading) != AI_SUCCESS;
}

const aiTexture* embeddedTexture(const aiScene& scene, const std::string& name) {
    if (name.empty() || !scene.mTextures) return nullptr;
    // "*N" names the N-th image (read here rather than by the scene's own
    // lookup, whose number parsing has no bounds); any other name is matched
    // by its file name.
    if (name[0] == '*') {
        if (name.size() < 2 || name.size() > 10 || name.find_first_not_of("0123456789", 1) != std::string::npos)
            return nullptr;
        const unsigned long index = std::stoul(name.substr(1));
        return index < scene.mNumTextures ? scene.mTextures[index] : nullptr;
    }
    auto shortName = [](const std::string& text) {
        const size_t cut = text.find_last_of("/\\");
        return cut == std::string::npos ? text : text.substr(cut + 1);
    };
    const std::string sought = shortName(name);
    for (unsigned i = 0; i < scene.mNumTextures; ++i) {
        const aiTexture* texture = scene.mTextures[i];
        if (texture && shortName(texture->mFilename.C_Str()) == sought) return texture;
    }
    return nullptr;
}

}  // namespace FbxScene
