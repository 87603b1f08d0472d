/*
 * Rebuilds a loaded model as a new glTF 2.0 file. The file holds one mesh with one primitive per
 * mesh that has positions, one material per material some mesh uses, and the exportable albedo,
 * normal, occlusion and emission textures. BinaryBuilder gathers all vertex data, and for GLB the
 * encoded PNGs, in a single buffer. Its views and accessors are numbered in the order they are
 * added, and the JSON refers to them by those numbers. planGltfTextureFiles chooses the texture
 * files first; writeGltfRebuild then encodes them, maps material and slot to a texture index for
 * the materials, and builds the primitives. GLB output goes into one atomically written file; text
 * glTF writes each texture and its import file, then the .bin, and the .gltf last.
 */
#include "export/gltf_rebuild_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "export/glb_container.h"
#include "export/texture_files.h"
#include "io/byte_append.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/safe_file.h"

namespace GltfRebuild {

namespace {

using nlohmann::json;
using ModelExport::Input;

// glTF's numeric codes for the sampler filter and wrap modes, buffer-view targets and accessor
// component types used below.
constexpr int Nearest = 9728;
constexpr int Repeat = 10497;
constexpr int ArrayBuffer = 34962;
constexpr int ElementArrayBuffer = 34963;
constexpr int Float = 5126;
constexpr int UnsignedByte = 5121;
constexpr int UnsignedShort = 5123;

// The one binary buffer with its views and accessors, numbered as added.
struct BinaryBuilder {
    // Buffer 0, which every view points into; at the end the views and accessors move into the
    // root unchanged.
    std::vector<uint8_t> bytes;
    json views = json::array();
    json accessors = json::array();

    // Padding comes first so the view's byteOffset is a multiple of `alignment`; for example, with
    // 6 bytes held, a 4-aligned view starts at 8. A target of 0 leaves the target out, as embedded
    // images need. Returns the new view's index.
    int addView(const void* data, size_t size, size_t alignment, int target) {
        ExportBytes::padToMultiple(bytes, alignment);
        const size_t offset = bytes.size();
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
        if (target != 0) view["target"] = target;
        views.push_back(std::move(view));
        return int(views.size()) - 1;
    }

    // `extra` is merged over the base fields, for example min and max, or normalized.
    int addAccessor(int view, int componentType, size_t count, const char* type, json extra = json::object()) {
        json accessor = {{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
        accessor.update(extra);
        accessors.push_back(std::move(accessor));
        return int(accessors.size()) - 1;
    }
};

json floatArray(std::initializer_list<float> values) {
    json out = json::array();
    for (float v : values) out.push_back(v);
    return out;
}

// Reads 3 position floats, 3 normal floats, 2 texcoord floats and 4 colour bytes per vertex for
// vertexCount vertices. Each array that is present must hold at least that much, since nothing
// here bounds the reads by the vectors' sizes.
json buildPrimitive(const Models::Mesh& mesh, bool fromGltf, BinaryBuilder& binary) {
    const size_t n = size_t(mesh.vertexCount);
    json attributes = json::object();

    // Each bound starts at the opposite extreme so the first vertex sets both; glTF requires min
    // and max on POSITION.
    float low[3], high[3];
    for (int a = 0; a < 3; ++a) {
        low[a] = std::numeric_limits<float>::max();
        high[a] = std::numeric_limits<float>::lowest();
    }
    for (size_t v = 0; v < n; ++v)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], mesh.positions[v * 3 + size_t(a)]);
            high[a] = std::max(high[a], mesh.positions[v * 3 + size_t(a)]);
        }
    // 12 bytes per vertex: three 4-byte floats.
    int view = binary.addView(mesh.positions.data(), n * 12, 4, ArrayBuffer);
    attributes["POSITION"] = binary.addAccessor(
        view, Float, n, "VEC3",
        {{"min", floatArray({low[0], low[1], low[2]})}, {"max", floatArray({high[0], high[1], high[2]})}});

    // Normals are rescaled in a copy so each one written has unit length. For example, (0, 0, 2)
    // becomes (0, 0, 1), and a zero-length normal becomes (0, 1, 0).
    if (!mesh.normals.empty()) {
        std::vector<float> normals(n * 3);
        for (size_t v = 0; v < n; ++v) {
            const float* q = &mesh.normals[v * 3];
            const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            if (length > 0.0f) {
                for (int a = 0; a < 3; ++a) normals[v * 3 + size_t(a)] = q[a] / length;
            } else {
                normals[v * 3] = 0.0f;
                normals[v * 3 + 1] = 1.0f;
                normals[v * 3 + 2] = 0.0f;
            }
        }
        view = binary.addView(normals.data(), n * 12, 4, ArrayBuffer);
        attributes["NORMAL"] = binary.addAccessor(view, Float, n, "VEC3");
    }
    if (!mesh.texcoords.empty()) {
        // 8 bytes per vertex: two floats.
        view = binary.addView(mesh.texcoords.data(), n * 8, 4, ArrayBuffer);
        attributes["TEXCOORD_0"] = binary.addAccessor(view, Float, n, "VEC2");
    }
    // Only meshes with some channel other than 255 get COLOR_0, so all-white meshes carry no
    // colour data.
    if (hasNonWhiteColors(mesh)) {
        std::vector<uint8_t> colors(mesh.colors.begin(), mesh.colors.begin() + std::ptrdiff_t(n * 4));
        // glTF colours are linear; colours read from other formats are sRGB.
        if (!fromGltf) {
            for (size_t i = 0; i < colors.size(); ++i) {
                // Every fourth byte is alpha, which stays as it is. RGB is linearised; for
                // example, 128 gives 128/255 ≈ 0.502, which becomes ≈ 0.216 and then int(55.1 +
                // 0.5) = 55.
                if (i % 4 == 3) continue;
                colors[i] = uint8_t(int(srgbToLinear(float(colors[i]) / 255.0f) * 255.0f + 0.5f));
            }
        }
        view = binary.addView(colors.data(), colors.size(), 4, ArrayBuffer);
        attributes["COLOR_0"] = binary.addAccessor(view, UnsignedByte, n, "VEC4", {{"normalized", true}});
    }
    json primitive = {{"attributes", std::move(attributes)}};
    // With no indices the primitive has no "indices" entry. Otherwise it takes triangleCount × 3
    // 16-bit indices, 2 bytes each, in a 2-aligned view.
    if (!mesh.indices.empty() && mesh.triangleCount > 0) {
        const size_t count = size_t(mesh.triangleCount) * 3;
        view = binary.addView(mesh.indices.data(), count * 2, 2, ElementArrayBuffer);
        primitive["indices"] = binary.addAccessor(view, UnsignedShort, count, "SCALAR");
    }
    return primitive;
}

// The file's bytes as written into the GLB or beside the glTF.
WriteResult encodeFile(const GltfTextureFile& file, int scale, ExportFormat exportFormat, std::vector<uint8_t>& bytes) {
    // A scale failure is reported against the unscaled image; on success `bytes` holds the PNG
    // encoded for `exportFormat`.
    const OwnedImage scaled = TextureExport::scaleForExport(*file.image, scale);
    if (scaled.empty()) return TextureExport::scaleFailure(*file.image, scale);
    bytes = ModelExport::encodeTexturePng(scaled.image, exportFormat);
    // A valid image fails to encode only when the encoder's buffers could not be had.
    return bytes.empty() ? WriteResult{WriteFailure::OutOfMemory} : WriteResult{};
}

// The path with its extension (after the last '.' of the file name)
// replaced by ".bin".
std::string binPathFor(const std::string& path) {
    // For example, "out/model.gltf" gives "out/model.bin", and "dir.v2/model" has its last dot
    // before the slash, so it gives "dir.v2/model.bin".
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".bin";
    return path.substr(0, dot) + ".bin";
}

std::string parentFolder(const std::string& path) {
    const std::filesystem::path parent = pathFromUtf8(path).parent_path();
    // A bare file name such as "model.gltf" has no parent, so its folder is ".".
    return parent.empty() ? std::string(".") : pathToUtf8(parent);
}

// The texture folder as the output folder sees it; "" for the same folder
// or when no relative path can be made.
std::string relativeFolder(const std::string& folder, const std::string& base) {
    // weakly_canonical also resolves folders that do not exist yet. Any error gives "", which
    // leaves image URIs as bare file names. For example, "out/Textures" seen from "out" gives
    // "Textures".
    std::error_code ec;
    const auto a = std::filesystem::weakly_canonical(pathFromUtf8(folder), ec);
    if (ec) return "";
    const auto b = std::filesystem::weakly_canonical(pathFromUtf8(base), ec);
    if (ec || a == b) return "";
    const auto relative = a.lexically_relative(b);
    if (relative.empty() || relative == ".") return "";
    return toForwardSlashes(pathToUtf8(relative));
}

}  // namespace

// The sRGB decoding curve on values in 0..1: linear below 0.04045, a 2.4 power above it.
float srgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

bool hasNonWhiteColors(const Models::Mesh& mesh) {
    if (mesh.colors.empty() || mesh.vertexCount <= 0) return false;
    // Only the first vertexCount × 4 bytes are looked at, and no more than the vector holds.
    const size_t count = size_t(mesh.vertexCount) * 4;
    for (size_t i = 0; i < count && i < mesh.colors.size(); ++i)
        if (mesh.colors[i] != 255) return true;
    return false;
}

// glTF URIs separate folders with '/', so Windows separators are turned into it.
std::string toForwardSlashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

int findTextureIndex(const TextureLookup& lookup, int materialIndex, MapSlot mapType) {
    auto it = lookup.find({materialIndex, mapType});
    // -1 means the material has no texture in that slot.
    return it == lookup.end() ? -1 : it->second;
}

// Skips textures that are disabled, have no material or are not albedo, normal, occlusion or
// emission. The export-size image is preferred, with the source as a fallback; when neither is
// exportable the texture is left out.
std::vector<GltfTextureFile> planGltfTextureFiles(const Input& input, const std::string& stem, ExportSize exportSize) {
    std::vector<GltfTextureFile> files;
    int counter = 0;
    for (size_t i = 0; i < input.textures.size(); ++i) {
        const TextureEntry& entry = *input.textures[i];
        const MapSlot map = entry.mapType;
        if (entry.materialIndex < 0 || !entry.exportEnabled) continue;
        if (map != MapSlot::Albedo && map != MapSlot::Normal && map != MapSlot::Occlusion &&
            map != MapSlot::Emission)
            continue;
        const Image* image = &ModelExport::textureExportImage(entry, exportSize);
        if (!ModelExport::isExportableImage(*image)) {
            if (!ModelExport::isExportableImage(entry.source.image)) continue;
            image = &entry.source.image;
        }
        // The first texture for a given material and slot wins; later ones with the same pair are
        // dropped.
        bool planned = false;
        for (const GltfTextureFile& file : files)
            planned = planned || (file.materialIndex == entry.materialIndex && file.mapType == map);
        if (planned) continue;
        GltfTextureFile file;
        file.materialIndex = entry.materialIndex;
        file.mapType = map;
        file.image = image;
        // A templated name at the texture's own index wins. Otherwise names are generated as
        // stem_tex0.png, stem_tex1.png and so on, and the counter rises only for generated names.
        if (i < input.templatedFileNames.size())
            file.fileName = input.templatedFileNames[i];
        else
            file.fileName = stem + "_tex" + std::to_string(counter++) + ".png";
        // Normal maps get their own kind; albedo, emission and "Process as color" textures are
        // colour; everything else is data.
        file.textureKind = map == MapSlot::Normal ? EngineImport::TextureKind::NormalMap
                           : (map == MapSlot::Albedo || map == MapSlot::Emission || entry.processAsColor)
                               ? EngineImport::TextureKind::Color
                               : EngineImport::TextureKind::Data;
        files.push_back(std::move(file));
    }
    return files;
}

WriteResult writeGltfRebuild(const Input& input, const std::string& path, bool binary, int scale) {
    // Returns writeNotTried when there is no exportable mesh or the scale is not allowed; the file
    // stem falls back to "model".
    if (!ModelExport::modelHasExportableMesh(input) || !isValidExportScale(scale)) return writeNotTried;
    const Models::Model& model = *input.model;
    const std::string stem = ExportNames::safeFileStem(input.documentName, "model");

    BinaryBuilder buffer;
    json materials = json::array();
    json textures = json::array();
    json images = json::array();
    json primitives = json::array();
    // One sampler, with nearest filtering and repeat wrap, is shared by every texture as index 0.
    const json samplers = json::array(
        {{{"magFilter", Nearest}, {"minFilter", Nearest}, {"wrapS", Repeat}, {"wrapT", Repeat}}});

    // One image and one texture are pushed per file in order, so file i is image i, which the URI
    // rewrite at the end relies on.
    const std::vector<GltfTextureFile> files = planGltfTextureFiles(input, stem, input.exportSize);
    TextureLookup lookup;
    for (const GltfTextureFile& file : files) {
        const int imageIndex = int(images.size());
        // In GLB the PNGs become untargeted views placed before any vertex data. A failed encode
        // returns before anything is written.
        if (binary) {
            std::vector<uint8_t> bytes;
            if (const WriteResult encoded = encodeFile(file, scale, input.exportFormat, bytes); !encoded)
                return encoded;
            const int view = buffer.addView(bytes.data(), bytes.size(), 4, 0);
            images.push_back({{"bufferView", view}, {"mimeType", "image/png"}});
        } else {
            // In text glTF the URI starts as the bare file name and is rewritten below when the
            // textures go to a subfolder.
            images.push_back({{"mimeType", "image/png"}, {"uri", ExportNames::percentEncodeUri(file.fileName)}});
        }
        textures.push_back({{"sampler", 0}, {"source", imageIndex}});
        lookup[{file.materialIndex, file.mapType}] = int(textures.size()) - 1;
    }

    // Only materials some mesh uses are emitted, renumbered in order. For example, with 0 and 2
    // used out of 0..2, material 2 becomes 1, and newIndex keeps -1 for unused ones.
    const int materialCount = int(model.materials.size());
    std::vector<bool> used(size_t(materialCount), false);
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const int m = ModelExport::meshMaterialIndex(model, int(i));
        if (m >= 0 && m < materialCount) used[size_t(m)] = true;
    }
    const std::vector<std::string> names = ModelExport::uniqueMaterialNames(input, materialCount);
    std::vector<int> newIndex(size_t(materialCount), -1);
    for (int m = 0; m < materialCount; ++m) {
        if (!used[size_t(m)]) continue;
        newIndex[size_t(m)] = int(materials.size());
        // The albedo colour bytes become the base colour factor divided by 255, with metallic 0
        // and roughness 1.
        const Color c = model.materials[size_t(m)].maps[MapSlot::Albedo].color;
        json pbr = {{"baseColorFactor", floatArray({float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f,
                                                    float(c.a) / 255.0f})},
                    {"metallicFactor", 0.0},
                    {"roughnessFactor", 1.0}};
        if (const int t = findTextureIndex(lookup, m, MapSlot::Albedo); t >= 0) pbr["baseColorTexture"] = {{"index", t}};
        json material = {{"name", names[size_t(m)]}, {"pbrMetallicRoughness", std::move(pbr)}};
        if (const int t = findTextureIndex(lookup, m, MapSlot::Normal); t >= 0) material["normalTexture"] = {{"index", t}};
        if (const int t = findTextureIndex(lookup, m, MapSlot::Occlusion); t >= 0)
            material["occlusionTexture"] = {{"index", t}};
        if (const int t = findTextureIndex(lookup, m, MapSlot::Emission); t >= 0) {
            material["emissiveTexture"] = {{"index", t}};
            // glTF multiplies the emissive texture by this factor and defaults it to zero, so
            // without it the texture would show nothing.
            material["emissiveFactor"] = {1.0, 1.0, 1.0};
        }
        materials.push_back(std::move(material));
    }

    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const Models::Mesh& mesh = model.meshes[i];
        // Meshes without positions are skipped, so there can be fewer primitives than meshes; a
        // material is attached only when it was emitted.
        if (mesh.positions.empty() || mesh.vertexCount <= 0) continue;
        json primitive = buildPrimitive(mesh, input.fromGltf, buffer);
        const int m = ModelExport::meshMaterialIndex(model, int(i));
        if (m >= 0 && m < materialCount && newIndex[size_t(m)] >= 0) primitive["material"] = newIndex[size_t(m)];
        primitives.push_back(std::move(primitive));
    }
    if (primitives.empty()) return writeNotTried;
    // Pads the buffer so its byteLength, and the .bin written from it, are a multiple of 4.
    ExportBytes::padToMultiple(buffer.bytes, 4);

    json root = json::object();
    root["asset"] = {{"generator", "Quorvel Mosaicor"}, {"version", "2.0"}};
    // There is one scene with one node and one mesh holding every primitive, each named after the
    // document.
    root["scene"] = 0;
    root["scenes"] = json::array({{{"nodes", {0}}}});
    root["nodes"] = json::array({{{"mesh", 0}, {"name", input.documentName}}});
    root["meshes"] = json::array({{{"name", input.documentName}, {"primitives", std::move(primitives)}}});
    root["accessors"] = std::move(buffer.accessors);
    root["bufferViews"] = std::move(buffer.views);
    // Empty arrays are left out; samplers, textures and images appear only when there is at least
    // one texture.
    if (!materials.empty()) root["materials"] = std::move(materials);
    if (!textures.empty()) {
        root["samplers"] = samplers;
        root["textures"] = std::move(textures);
        root["images"] = std::move(images);
    }

    if (binary) {
        // A buffer without a URI refers to the GLB's BIN chunk. The JSON is compact, and invalid
        // UTF-8 in names is replaced instead of throwing.
        root["buffers"] = json::array({{{"byteLength", buffer.bytes.size()}}});
        std::vector<uint8_t> glb;
        if (!GlbContainer::assemble(root.dump(-1, ' ', false, json::error_handler_t::replace), buffer.bytes, glb))
            return writeNotTried;
        return writeFileAtomic(path, glb);
    }

    const std::string binPath = binPathFor(path);
    const std::string binName = TextureExport::fileNameOf(binPath);
    // The .bin is written beside the .gltf, so its URI is the bare file name.
    root["buffers"] =
        json::array({{{"byteLength", buffer.bytes.size()}, {"uri", ExportNames::percentEncodeUri(binName)}}});
    const std::string outputFolder = parentFolder(path);
    // The profile may name a texture subfolder. It is created when missing; a creation error
    // returns its code, and a path that is not a folder returns writeNotTried.
    const std::string textureFolder = ExportNames::engineTextureFolder(outputFolder, input.exportProfile);
    if (!textureFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(pathFromUtf8(textureFolder), ec);
        if (ec) return writeFailedWith(ec.value());
        if (!std::filesystem::is_directory(pathFromUtf8(textureFolder), ec)) return writeNotTried;
    }
    const std::string relative = relativeFolder(textureFolder, outputFolder);
    // Each texture is encoded, written atomically and given its engine import file. The first
    // failure stops the export, and files already written stay on disk. The .bin and the .gltf
    // come last, so the .gltf appears only after everything it names.
    for (size_t i = 0; i < files.size(); ++i) {
        const GltfTextureFile& file = files[i];
        const std::string target = ExportNames::joinFolder(textureFolder, file.fileName.c_str());
        std::vector<uint8_t> bytes;
        if (const WriteResult encoded = encodeFile(file, scale, input.exportFormat, bytes); !encoded)
            return withFile(encoded, target);
        if (const WriteResult written = writeFileAtomic(target, bytes); !written) return withFile(written, target);
        // Names the import file it failed on.
        if (const WriteResult written = EngineImport::writeEngineSidecar(target, input.exportProfile, file.textureKind);
            !written)
            return written;
        if (!relative.empty())
            root["images"][i]["uri"] = ExportNames::percentEncodeUri(relative + "/" + file.fileName);
    }
    if (const WriteResult written = writeFileAtomic(binPath, buffer.bytes); !written) return withFile(written, binPath);
    // The text glTF is indented by 2 for reading; the same replacement rule applies to invalid
    // UTF-8.
    const std::string text = root.dump(2, ' ', false, json::error_handler_t::replace);
    return writeFileAtomic(path, text.data(), text.size());
}

}  // namespace GltfRebuild
