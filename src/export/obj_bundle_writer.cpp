/*
 * Writes a model as a Wavefront OBJ with its MTL and texture PNGs into the engine layout's model
 * and texture folders. exportObjBundle creates both folders, writes each enabled texture first
 * (retrying as a plain PNG when a palette cannot hold its colours), then builds both texts with
 * writeObjAndMtl and writes the OBJ before the MTL. appendMesh emits one mesh at a time, sharing
 * running 1-based v, vt and vn counters across meshes. Each used material then gets a block whose
 * map lines use textureFileName, the same name its texture was written under.
 */
#include "export/obj_bundle_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "export/gltf_export_options.h"
#include "export/texture_files.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/safe_file.h"

namespace ObjBundle {

namespace {

using ModelExport::Input;

void appendFloat(std::string& out, float value) {
    char text[64];
    // Six fixed decimals, e.g. 0.5 becomes 0.500000.
    std::snprintf(text, sizeof text, "%.6f", double(value));
    out += text;
}

// Vertex colours of a glTF model are linear; OBJ readers expect sRGB.
float linearToSrgb(float c) {
    // The sRGB transfer curve: linear below 0.0031308, else 1.055·c^(1/2.4) − 0.055; e.g. 0.5
    // becomes about 0.735.
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

bool hasNonWhiteColor(const Models::Mesh& mesh) {
    if (mesh.colors.empty()) return false;
    // All four channels, alpha included, are scanned up to the vertex count; any value other than
    // 255 makes the mesh write colours.
    const size_t count = size_t(mesh.vertexCount) * 4;
    for (size_t i = 0; i < count && i < mesh.colors.size(); ++i)
        if (mesh.colors[i] != 255) return true;
    return false;
}

// Enabled, with a valid processed image at full size: the textures a bundle
// writes and names.
bool textureIsWritten(const TextureEntry& entry) {
    return entry.exportEnabled && ModelExport::isExportableImage(entry.processed.image.image);
}

// The map statements a material may carry, in the order they are written.
struct MapStatement {
    const char* keyword;
    MapSlot mapType;
};

void appendMapLine(std::string& mtl, const Input& input, const std::string& stem, const std::string& textureFolder,
                   const char* keyword, int textureIndex) {
    mtl += keyword;
    mtl += ' ';
    // Backslashes become slashes and one trailing slash is added when missing, so "tex\a" gives
    // "tex/a/name.png".
    if (!textureFolder.empty()) {
        for (char c : textureFolder) mtl += c == '\\' ? '/' : c;
        const char last = textureFolder.back();
        if (last != '/' && last != '\\') mtl += '/';
    }
    // This is the same name exportObjBundle wrote the PNG under, so the MTL points at the written
    // file.
    mtl += textureFileName(input, stem, textureIndex);
    mtl += '\n';
}

bool appendMesh(std::string& obj, const Input& input, const std::vector<std::string>& names, int meshIndex,
                int& vBase, int& vtBase, int& vnBase) {
    const Models::Model& model = *input.model;
    const Models::Mesh& mesh = model.meshes[size_t(meshIndex)];
    const int n = mesh.vertexCount;
    // Objects are named by their position in the mesh list, so skipped meshes leave gaps in the
    // numbering.
    obj += "\no Mesh" + std::to_string(meshIndex) + "\n";
    const int m = ModelExport::meshMaterialIndex(model, meshIndex);
    obj += "usemtl ";
    // A material index past the name list, or negative, still gets a name here, but no newmtl
    // block exists for it.
    obj += m >= 0 && size_t(m) < names.size() ? names[size_t(m)] : "Material_" + std::to_string(m);
    obj += '\n';

    // Colours are appended to each position as "v x y z r g b"; alpha is dropped.
    const bool colored = hasNonWhiteColor(mesh);
    for (int v = 0; v < n; ++v) {
        const float* p = &mesh.positions[size_t(v) * 3];
        obj += "v ";
        appendFloat(obj, p[0]);
        obj += ' ';
        appendFloat(obj, p[1]);
        obj += ' ';
        appendFloat(obj, p[2]);
        if (colored) {
            for (int k = 0; k < 3; ++k) {
                float c = float(mesh.colors[size_t(v) * 4 + size_t(k)]) / 255.0f;
                // Only glTF colours are converted; colours from other sources are written as
                // stored.
                if (input.fromGltf) c = linearToSrgb(c);
                obj += ' ';
                appendFloat(obj, c);
            }
        }
        obj += '\n';
    }
    const bool hasUv = !mesh.texcoords.empty();
    const bool hasNormals = !mesh.normals.empty();
    if (hasUv) {
        for (int v = 0; v < n; ++v) {
            obj += "vt ";
            appendFloat(obj, mesh.texcoords[size_t(v) * 2]);
            obj += ' ';
            // V is written as 1 − v, e.g. 0.25 becomes 0.75.
            appendFloat(obj, 1.0f - mesh.texcoords[size_t(v) * 2 + 1]);
            obj += '\n';
        }
    }
    if (hasNormals) {
        for (int v = 0; v < n; ++v) {
            const float* q = &mesh.normals[size_t(v) * 3];
            obj += "vn ";
            appendFloat(obj, q[0]);
            obj += ' ';
            appendFloat(obj, q[1]);
            obj += ' ';
            appendFloat(obj, q[2]);
            obj += '\n';
        }
    }

    // OBJ indices are 1-based and count across the whole file, so the bases carry the totals of
    // earlier meshes. A corner reads v, v/vt, v//vn or v/vt/vn depending on which arrays the mesh
    // has.
    auto corner = [&](int k) {
        std::string text = std::to_string(k + vBase);
        if (hasUv || hasNormals) {
            text += '/';
            if (hasUv) text += std::to_string(k + vtBase);
            if (hasNormals) {
                text += '/';
                text += std::to_string(k + vnBase);
            }
        }
        return text;
    };
    const bool indexed = !mesh.indices.empty();
    const int triangles = indexed ? mesh.triangleCount : n / 3;
    for (int t = 0; t < triangles; ++t) {
        int k[3];
        for (int c = 0; c < 3; ++c) {
            const size_t at = size_t(t) * 3 + size_t(c);
            k[c] = indexed ? int(mesh.indices[at]) : int(at);
            // A bad index makes writeObjAndMtl return false, so no text is produced at all.
            if (k[c] < 0 || k[c] >= n) return false;
        }
        obj += "f " + corner(k[0]) + " " + corner(k[1]) + " " + corner(k[2]) + "\n";
    }
    // The vt and vn bases move only when this mesh wrote such lines. E.g. mesh 0 with 4 vertices
    // and UVs, then mesh 1 with 3 vertices and no UVs: the next mesh starts at v base 8 and vt
    // base 5.
    vBase += n;
    if (hasUv) vtBase += n;
    if (hasNormals) vnBase += n;
    return true;
}

// The texture folder as the model folder sees it; "" for the same folder or
// when no relative path can be made.
std::string relativeFolder(const std::string& textureFolder, const std::string& modelFolder) {
    std::error_code ec;
    // Both paths are made canonical so that two spellings of one folder compare equal. Any error
    // gives "", and the map lines then name the file alone.
    const auto textures = std::filesystem::weakly_canonical(pathFromUtf8(textureFolder), ec);
    if (ec) return "";
    const auto models = std::filesystem::weakly_canonical(pathFromUtf8(modelFolder), ec);
    if (ec) return "";
    if (textures == models) return "";
    const auto relative = textures.lexically_relative(models);
    // E.g. models in "out/Models" and textures in "out/Textures" give "../Textures".
    if (relative.empty() || relative == ".") return "";
    return relative.generic_string();
}

WriteResult createFolder(const std::string& folder) {
    if (folder.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(pathFromUtf8(folder), ec);
    if (ec) return writeFailedWith(ec.value());
    // An empty folder needs nothing created. A path that is not a folder after creation gives
    // writeNotTried.
    return std::filesystem::is_directory(pathFromUtf8(folder), ec) ? WriteResult{} : writeNotTried;
}

}  // namespace

std::string textureFileName(const Input& input, const std::string& stem, int textureIndex) {
    // The templated name is used when the list covers this index; otherwise the name is
    // stem_texN.png with N the list position, e.g. "crate_tex2.png".
    if (textureIndex >= 0 && size_t(textureIndex) < input.templatedFileNames.size())
        return input.templatedFileNames[size_t(textureIndex)];
    return stem + "_tex" + std::to_string(textureIndex) + ".png";
}

bool writeObjAndMtl(const Input& input, const std::string& stem, std::string* objText, std::string* mtlText,
                    const std::string& textureFolder) {
    if (!ModelExport::modelHasExportableMesh(input)) return false;
    const Models::Model& model = *input.model;
    const int materialCount = int(model.materials.size());
    // The names cover whichever is longer, the materials or the display names, and at least one,
    // so material 0 has a name even on a model without materials.
    int n = std::max(materialCount, int(input.materialNames.size()));
    if (n == 0) n = 1;
    const std::vector<std::string> names = ModelExport::uniqueMaterialNames(input, n);

    std::string obj = "mtllib " + stem + ".mtl\n";
    int vBase = 1, vtBase = 1, vnBase = 1;
    bool wroteMesh = false;
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const Models::Mesh& mesh = model.meshes[i];
        if (mesh.positions.empty() || mesh.vertexCount == 0) continue;
        if (!appendMesh(obj, input, names, int(i), vBase, vtBase, vnBase)) return false;
        wroteMesh = true;
    }
    if (!wroteMesh) return false;

    // Only materials some mesh refers to get a newmtl block; indices outside 0..n-1 are left out.
    std::vector<bool> used(size_t(n), false);
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const int m = ModelExport::meshMaterialIndex(model, int(i));
        if (m >= 0 && m < n) used[size_t(m)] = true;
    }
    // Each material gets at most one line per statement, in this order; the first written texture
    // in the list with that material and slot is the one named.
    static const MapStatement statements[] = {
        {"map_Kd", MapSlot::Albedo},    {"map_Ks", MapSlot::Metalness},
        {"map_Pr", MapSlot::Roughness}, {"map_Bump -bm 1.000000", MapSlot::Normal},
        {"map_Ke", MapSlot::Emission},  {"disp", MapSlot::Height},
    };
    std::string mtl;
    for (int j = 0; j < n; ++j) {
        if (!used[size_t(j)]) continue;
        mtl += "newmtl " + names[size_t(j)] + "\n";
        mtl += "Ka 0.200000 0.200000 0.200000\n";
        // A name with no model material gets the default grey 0.8; otherwise the albedo colour's
        // RGB is used and its alpha is ignored.
        Color kd{204, 204, 204, 255};
        if (j < materialCount) kd = model.materials[size_t(j)].maps[MapSlot::Albedo].color;
        mtl += "Kd ";
        appendFloat(mtl, float(kd.r) / 255.0f);
        mtl += ' ';
        appendFloat(mtl, float(kd.g) / 255.0f);
        mtl += ' ';
        appendFloat(mtl, float(kd.b) / 255.0f);
        mtl += "\nKs 0.000000 0.000000 0.000000\n";
        for (const MapStatement& statement : statements) {
            const char* keyword = statement.keyword;
            // For a glTF model this slot holds metalness, so it is written as map_Pm instead of
            // map_Ks.
            if (statement.mapType == MapSlot::Metalness && input.fromGltf) keyword = "map_Pm";
            for (size_t t = 0; t < input.textures.size(); ++t) {
                const TextureEntry& entry = *input.textures[t];
                if (entry.materialIndex != j || entry.mapType != statement.mapType || !textureIsWritten(entry))
                    continue;
                appendMapLine(mtl, input, stem, textureFolder, keyword, int(t));
                break;
            }
        }
        mtl += '\n';
    }
    *objText = std::move(obj);
    *mtlText = std::move(mtl);
    return true;
}

WriteResult exportObjBundle(const Input& input, const std::string& folder, int scale,
                            std::vector<std::string>* fullColor) {
    // Cleared first so that a refusal leaves an empty list.
    if (fullColor) fullColor->clear();
    // Refusals here happen before any folder is made and return writeNotTried.
    if (!ModelExport::modelHasExportableMesh(input) || !isValidExportScale(scale)) return writeNotTried;
    const std::string stem = ExportNames::safeFileStem(input.documentName, "model");
    const EngineLayout& layout = ExportNames::engineLayoutRow(input.exportProfile);
    const std::string textureFolder = ExportNames::joinFolder(folder, layout.textureFolder);
    const std::string modelFolder = ExportNames::joinFolder(folder, layout.modelFolder);
    if (const WriteResult created = createFolder(textureFolder); !created) return created;
    if (const WriteResult created = createFolder(modelFolder); !created) return created;
    // Map paths in the MTL are relative to the model folder.
    const std::string mtlTextureFolder = relativeFolder(textureFolder, modelFolder);

    const bool sourceIsGltf = isGltfPath(input.sourcePath);
    for (size_t i = 0; i < input.textures.size(); ++i) {
        const TextureEntry& entry = *input.textures[i];
        if (!textureIsWritten(entry)) continue;
        const std::string fileName = textureFileName(input, stem, int(i));
        const std::string file = ExportNames::joinFolder(textureFolder, fileName.c_str());
        const Image& image = ModelExport::textureExportImage(entry, input.exportSize);
        TextureExport::TextureWriteOptions options;
        options.paletteFileKind = input.exportPaletteFile;
        options.engine = input.exportProfile;
        options.textureKind = EngineImport::engineTextureKind(entry.materialIndex, entry.mapType, entry.processAsColor);
        // Green is flipped only for the Unreal layout, for normal maps that belong to a material,
        // and only when the source was glTF.
        options.flipGreen = input.exportProfile == EngineLayoutId::Unreal && entry.mapType == MapSlot::Normal &&
                            entry.materialIndex >= 0 && sourceIsGltf;
        const bool indexed = input.exportFormat == ExportFormat::IndexedPng;
        // Every format other than indexed PNG writes a plain PNG here.
        const ExportFormat format = indexed ? ExportFormat::IndexedPng : ExportFormat::Png;
        const WriteResult written =
            TextureExport::writeTextureFile(image, file, scale, format, options, nullptr);
        if (written) continue;
        // Any failure other than too many colours stops the export and names the file; textures
        // written before it stay on disk.
        if (written.failure != WriteFailure::TooManyColors) return withFile(written, file);
        // Too many colours for a palette: a plain PNG without palette file.
        options.paletteFileKind = PaletteFileKind::None;
        if (const WriteResult plain =
                TextureExport::writeTextureFile(image, file, scale, ExportFormat::Png, options, nullptr);
            !plain)
            return withFile(plain, file);
        // The file name of each texture that fell back to full colour is recorded in fullColor.
        if (fullColor) fullColor->push_back(fileName);
    }

    std::string obj, mtl;
    // A mesh the text cannot write fails as not tried, although the textures are already on disk.
    if (!writeObjAndMtl(input, stem, &obj, &mtl, mtlTextureFolder)) return writeNotTried;
    const std::string objPath = ExportNames::joinFolder(modelFolder, (stem + ".obj").c_str());
    // The OBJ is written first; when it fails, no MTL is written.
    if (const WriteResult written = writeFileAtomic(objPath, obj.data(), obj.size()); !written)
        return withFile(written, objPath);
    const std::string mtlPath = ExportNames::joinFolder(modelFolder, (stem + ".mtl").c_str());
    return withFile(writeFileAtomic(mtlPath, mtl.data(), mtl.size()), mtlPath);
}

}  // namespace ObjBundle
