/*
 * Loads a model file for the document and turns failures into text for the user.
 * loadModelForDocument sends FBX files to a separate reader and every other format to
 * loadModelFile. It refuses models without vertex data or with non-finite positions, runs the
 * format's finishing step, and then moves the images behind placeholder texture ids out of the
 * deferred list into MaterialImage records. readGltfJson and requiredMeshCompression read a glTF
 * file's JSON a second time, only to explain a failed load.
 */
#include "models/model_asset.h"

#include <cstdio>
#include <fstream>

#include <filesystem>
#include <system_error>

#include "core/image_records.h"
#include "io/file_types.h"
#include "models/companion_files.h"
#include "models/fbx_child.h"
#include "models/gltf_finish.h"
#include "models/iqm_clips.h"
#include "models/model_load.h"
#include "models/obj_material_maps.h"
#include "io/safe_file.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace ModelAsset {

namespace {

// Caps both a whole .gltf file and a single GLB chunk at 16 × 1024 × 1024 bytes.
constexpr uint64_t maxJsonBytes = 16u * 1024u * 1024u;

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// With exceptions off, the library returns a discarded value for bad JSON instead of throwing, and
// callers see it as a non-object.
nlohmann::json parseText(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

}  // namespace

// Returns a null value on any failure: an unreadable file, another extension, a size outside the
// cap, a bad GLB header or no matching chunk.
nlohmann::json readGltfJson(const std::string& path) {
    const std::string extension = lowerExtension(path);
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    if (!in) return nullptr;
    if (extension == ".gltf") {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        // Empty and oversized files are refused before the text buffer is allocated.
        if (size < 1 || uint64_t(size) > maxJsonBytes) return nullptr;
        in.seekg(0);
        std::string text(size_t(size), '\0');
        if (!in.read(text.data(), size)) return nullptr;
        return parseText(text);
    }
    if (extension != ".glb") return nullptr;
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), 12)) return nullptr;
    if (le32(header) != 0x46546C67u || le32(header + 4) != 2) return nullptr;
    // Each chunk starts with 8 bytes, a length and then a type; chunks of other types are skipped
    // by seeking past their length, and the first matching chunk is parsed. Running out of file,
    // or any chunk over the cap, even one that would be skipped, ends the search with null.
    for (;;) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) return nullptr;
        const uint32_t length = le32(chunk);
        if (length > maxJsonBytes) return nullptr;
        if (le32(chunk + 4) != 0x4E4F534Au) {
            in.seekg(length, std::ios::cur);
            continue;
        }
        std::string text(length, '\0');
        if (!in.read(text.data(), length)) return nullptr;
        return parseText(text);
    }
}

std::vector<std::string> requiredMeshCompression(const std::string& path) {
    std::vector<std::string> names;
    const nlohmann::json root = readGltfJson(path);
    if (!root.is_object()) return names;
    // Only a string array under extensionsRequired counts; the matching names keep their file
    // order, and other entries are ignored.
    auto required = root.find("extensionsRequired");
    if (required == root.end() || !required->is_array()) return names;
    for (const nlohmann::json& name : *required)
        if (name.is_string() && (name == "KHR_draco_mesh_compression" || name == "EXT_meshopt_compression"))
            names.push_back(name.get<std::string>());
    return names;
}

std::string modelLoadErrorText(const std::string& path) {
    std::string text = formatText("Quorvel could not read mesh data from:\n%s", path.c_str());
    const std::vector<std::string> compression = requiredMeshCompression(path);
    text += "\n\n";
    if (compression.empty()) {
        text += tr("Try exporting as glTF 2.0/GLB or OBJ with a triangulated mesh and mesh compression disabled. "
                   "Keep external .bin, .mtl and texture files beside the model.");
    } else {
        std::string joined;
        for (const std::string& name : compression) joined += (joined.empty() ? "" : ", ") + name;
        text += formatText("The file requires unsupported mesh compression (%s). Re-export from Blender with mesh "
                           "compression disabled.",
                           joined.c_str());
    }
    return text;
}

std::string nonFinitePositionsText(const std::string& path) {
    return formatText("Quorvel could not read mesh data from:\n%s\n\nSome vertex positions are not finite numbers. "
                      "Re-export the model.",
                      path.c_str());
}

// Index 3 with no stored name gives "Material 3"; index -1 gives "Material -1".
std::string materialName(const Models::ModelImportInfo& info, int material) {
    if (material >= 0 && size_t(material) < info.materialNames.size() && !info.materialNames[size_t(material)].empty())
        return info.materialNames[size_t(material)];
    return "Material " + std::to_string(material);
}

std::string textureName(const Models::ModelImportInfo& info, int material, MapSlot slot) {
    // The slot's name depends on whether the model came from glTF.
    return materialName(info, material) + " - " + MapSlots::name(slot, info.fromGltf);
}

std::vector<MaterialImage> extractMaterialImages(Models::Model& model, Models::DeferredImageList& list,
                                                 const Models::ModelImportInfo& info) {
    std::vector<MaterialImage> out;
    for (size_t m = 0; m < model.materials.size(); ++m) {
        for (int number = 0; number < mapSlotCount; ++number) {
            const MapSlot slot = MapSlot(number);
            TextureId& texture = model.materials[m].maps[slot].texture;
            // Only placeholder ids stand for images waiting in the list; other ids are left as
            // they are.
            if (!Models::isPlaceholderId(texture)) continue;
            OwnedImage image = list.take(texture);
            // The id is reset before the image is judged, so no map keeps a placeholder after this
            // pass, whether or not its image is kept.
            texture = 0;
            if (image.empty()) continue;
            // Sides are multiplied in 64 bits, so the pixel-count test cannot overflow.
            const int64_t w = image.width(), h = image.height();
            const bool plain = slot == MapSlot::Unnamed || w < 1 || h < 1 || w > ImageLimits::maxSide ||
                               h > ImageLimits::maxSide || w * h > ImageLimits::maxPixels;
            if (plain)
                TraceLog::warning("Material texture exceeds Quorvel's image limits: material %d, map %d", int(m),
                                  number);
            std::string name = textureName(info, int(m), slot);
            // Files hold grey, RGB, palette and 16-bit pixels; everything the
            // program keeps, and the GPU, takes RGBA8.
            ensureRgba8(image.image);
            // A plain image needs only RGBA8 pixels; any other must pass the full check or is
            // dropped with a warning.
            const bool stored = plain ? hasRgba8Pixels(image.image) : isValidRgba8(image.image);
            if (!stored) {
                if (!plain) TraceLog::warning("Skipping material texture that could not be stored: %s", name.c_str());
                continue;
            }
            out.push_back(MaterialImage{int(m), slot, std::move(name), std::move(image), plain});
        }
    }
    return out;
}

LoadedModel loadModelForDocument(const std::string& path, const std::atomic<bool>* cancelFlag,
                                 std::atomic<float>* progress) {
    LoadedModel out;
    std::error_code error;
    // The error_code keeps is_regular_file from throwing on a path it cannot inspect.
    if (path.empty() || !std::filesystem::is_regular_file(pathFromUtf8(path), error)) {
        out.error = formatText("The model file does not exist or cannot be read:\n%s", path.c_str());
        TraceLog::warning("%s", out.error.c_str());
        return out;
    }
    Models::DeferredImageList list;
    list.cancelFlag = cancelFlag;
    list.progress = progress;
    const std::string extension = lowerExtension(path);
    if (extension == ".fbx") {
        std::string fbxError;
        // In a reader process of its own: the reader library may abort or
        // allocate without end on a damaged file.
        out.model = FbxChild::loadFbxModel(path, out.importInfo, fbxError, list);
        // Model and import info are both reset, so a failed FBX load hands nothing partial to the
        // caller.
        if (out.model.meshes.empty()) {
            out.error = formatText("Quorvel could not read the FBX file:\n%s\n\n%s", path.c_str(), fbxError.c_str());
            TraceLog::warning("%s", out.error.c_str());
            out.model = Models::Model{};
            out.importInfo = Models::ModelImportInfo{};
            return out;
        }
        if (!Models::hasFinitePositions(out.model)) {
            out.error = nonFinitePositionsText(path);
            TraceLog::warning("%s", out.error.c_str());
            out.model = Models::Model{};
            out.importInfo = Models::ModelImportInfo{};
            return out;
        }
        out.images = extractMaterialImages(out.model, list, out.importInfo);
        return out;
    }
    out.model = Models::loadModelFile(path, list);
    // A missing buffer or material file beside the model is reported first; the general text comes
    // only when none is found.
    if (!Models::hasVertexData(out.model)) {
        // A buffer or material file left behind is the likelier cause, and
        // the one the user can mend.
        const std::string missing = Companions::missingCompanionFile(path);
        out.error = missing.empty() ? modelLoadErrorText(path) : formatText("Missing file: %s", missing.c_str());
        TraceLog::warning("%s", out.error.c_str());
        out.model = Models::Model{};
        return out;
    }
    if (!Models::hasFinitePositions(out.model)) {
        out.error = nonFinitePositionsText(path);
        TraceLog::warning("%s", out.error.c_str());
        out.model = Models::Model{};
        return out;
    }
    // The IQM rig reads the file a second time and is null when the file has no animations.
    if (extension == ".glb" || extension == ".gltf") out.importInfo = GltfFinish::finishGltfModel(out.model, path);
    else if (extension == ".obj") out.importInfo = ObjMaterialMaps::loadObjMaterialMaps(out.model, path, list);
    else if (extension == ".iqm") out.importInfo.rig = ModelAnim::buildRigFromIqm(path, out.model);
    // Runs after the format step, so it sees the maps as that step leaves them.
    out.images = extractMaterialImages(out.model, list, out.importInfo);
    return out;
}

}  // namespace ModelAsset
