/*
 * Turns a file into a PreparedAsset without touching application state. loadImageAsset decodes a
 * still image, a GIF's frames, numbered frame files or a sliced sprite sheet into a single texture
 * entry. loadModelAsset defers to ModelDocument::prepare. The glTF helpers read only the JSON of a
 * .gltf or .glb, so that requiredMeshCompression can name the compression extensions behind a
 * failed model load in modelLoadErrorText. Failures come back in the asset's error and message
 * fields rather than as exceptions.
 */
#include "app/document/asset_prepare.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "anim/frame_files.h"
#include "app/document/model_document.h"
#include "anim/gif_reader.h"
#include "anim/sprite_sheet.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "platform/image_decode.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace {

// 16777216 bytes is 16 MiB, the cap on both a whole .gltf file and one .glb chunk.
constexpr uint64_t maxGltfJsonBytes = 16777216;

// Clearing the textures ensures a failed asset carries no partly built entry.
std::unique_ptr<PreparedAsset> failedImage(std::unique_ptr<PreparedAsset> asset, std::string error) {
    asset->error = std::move(error);
    asset->textures.clear();
    return asset;
}

// Little-endian: the bytes 01 00 00 00 give 1.
uint32_t readLe32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

nlohmann::json parseWithoutThrowing(const std::string& text) {
    // With exceptions turned off, text that does not parse gives a discarded value instead of
    // throwing.
    return nlohmann::json::parse(text, nullptr, false);
}

nlohmann::json readGlbJson(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return nullptr;
    // Of the 12-byte header only the first two words are checked, the magic word and version 2;
    // the third word is not read.
    if (readLe32(header) != 0x46546C67u || readLe32(header + 4) != 2) return nullptr;
    for (;;) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) return nullptr;
        const uint32_t length = readLe32(chunk);
        // The cap is checked before any skip as well, so an oversized chunk of any type ends the
        // search with null.
        if (length > maxGltfJsonBytes) return nullptr;
        // A chunk of another type is skipped by its length; the loop ends at the first JSON chunk
        // or at a failed read, such as the end of the file.
        if (readLe32(chunk + 4) != 0x4E4F534Au) {
            in.seekg(length, std::ios::cur);
            continue;
        }
        // A zero length gives an empty string, which does not parse.
        std::string text(length, '\0');
        if (!in.read(text.data(), length)) return nullptr;
        return parseWithoutThrowing(text);
    }
}

}  // namespace

std::shared_ptr<const std::vector<SharedImage>> framesAsSharedImages(const AnimationSource& animation) {
    auto frames = std::make_shared<std::vector<SharedImage>>();
    frames->reserve(animation.frames.size());
    for (const AnimationFrame& frame : animation.frames) {
        SharedImage image;
        image.image = frame.image;
        // The block is one OwnedImage; every frame keeps the whole block alive.
        image.owner = std::static_pointer_cast<const OwnedImage>(frame.buffer);
        image.durationMs = frame.delayMs;
        frames->push_back(std::move(image));
    }
    return frames;
}

std::unique_ptr<PreparedAsset> loadImageAsset(const std::string& path, const std::atomic<bool>* cancel,
                                              std::atomic<float>* progress, const FrameRecipe* recipe) {
    auto asset = std::make_unique<PreparedAsset>();
    asset->path = path;
    asset->isImage = true;
    auto entry = std::make_unique<TextureEntry>();
    entry->name = sanitizeUtf8(displayName(path));
    // -1 ties the entry to no material.
    entry->materialIndex = -1;

    SharedImage loaded;
    std::shared_ptr<const std::vector<SharedImage>> frames;
    int32_t playCount = 0;
    // A null recipe acts as kind None, so the file extension alone chooses between the GIF reader
    // and the still decoder.
    const FrameRecipeKind kind = recipe ? recipe->kind : FrameRecipeKind::None;
    if (kind == FrameRecipeKind::FileSequence) {
        const AnimationLoadResult read = loadFrameFiles(*recipe, cancel, progress);
        if (!read.source) {
            // A cancelled read, or one with no error text, is reported as cancelled; the same text
            // goes to both message and error.
            std::string error = read.canceled || read.error.empty() ? tr("Canceled.") : read.error;
            asset->message = error;
            return failedImage(std::move(asset), std::move(error));
        }
        frames = framesAsSharedImages(*read.source);
        loaded = frames->front();
    } else if (lowerExtension(path) == ".gif") {
        const GifLoadResult read = loadGifAnimation(path, cancel, progress);
        if (!read.source || read.source->frames.empty())
            return failedImage(std::move(asset), read.canceled || read.error.empty() ? tr("Canceled.") : read.error);
        std::shared_ptr<const std::vector<SharedImage>> all = framesAsSharedImages(*read.source);
        loaded = all->front();
        // A one-frame GIF is a still image.
        if (all->size() > 1) {
            frames = std::move(all);
            playCount = read.source->playCount;
        }
        if (!read.source->note.empty()) asset->note = read.source->note;
    } else if (const DecodeFailure failure = decodeSharedImage(loaded, path); failure != DecodeFailure::None) {
        std::string error = formatText(
            "Quorvel could not load the image:\n%s\n\nThe file may be missing, damaged, or encoded in an unsupported format.",
            path.c_str());
        // Causes the file itself cannot show are told as they are; the rest
        // are described from the file (describeOpenFailure).
        if (decodeFailureHasOwnWords(failure)) asset->message = decodeFailureText(failure);
        return failedImage(std::move(asset), std::move(error));
    }
    // The still, or the first frame, gets durationMs -1, while the frames vector keeps each
    // frame's own delay.
    loaded.durationMs = -1;

    // Slicing works on loaded, the decoded sheet; any frames a GIF read produced are replaced on
    // success.
    if (kind == FrameRecipeKind::SpriteSheet) {
        const AnimationLoadResult sliced = sliceSpriteSheet(loaded.image, *recipe, cancel);
        if (sliced.source && !sliced.source->frames.empty()) {
            frames = framesAsSharedImages(*sliced.source);
        } else if (!sliced.canceled) {
            asset->note = formatText("Showing the whole sheet. %s", sliced.error.c_str());
            // The note is capped at 511 bytes.
            if (asset->note.size() > 511) asset->note.resize(511);
        }
    }
    // The sheet (or the first frame) stays as loaded; source and result
    // show the first frame until processing.
    TextureRecords::replaceSource(*entry, loaded, std::move(frames), playCount);
    asset->textures.push_back(std::move(entry));
    return asset;
}

std::unique_ptr<PreparedAsset> loadModelAsset(const std::string& path, const std::atomic<bool>* cancel,
                                              std::atomic<float>* progress) {
    std::unique_ptr<PreparedAsset> asset = ModelDocument::prepare(path, cancel, progress);
    // The error is logged as a warning and still returned in the asset for the caller to show.
    if (!asset->error.empty()) TraceLog::warning("%s", asset->error.c_str());
    return asset;
}

std::string modelLoadErrorText(const std::string& path) {
    std::string text = formatText("Quorvel could not read mesh data from:\n%s", path.c_str());
    const std::vector<std::string> required = requiredMeshCompression(path);
    text += "\n\n";
    // With no required compression listed, the text gives the general export advice instead.
    if (required.empty()) {
        text += tr("Try exporting as glTF 2.0/GLB or OBJ with a triangulated mesh and mesh compression disabled. "
                   "Keep external .bin, .mtl and texture files beside the model.");
        return text;
    }
    std::string names;
    // Names are joined with a comma and a space, for example "KHR_draco_mesh_compression,
    // EXT_meshopt_compression" when both are listed.
    for (const std::string& name : required) names += (names.empty() ? "" : ", ") + name;
    text += formatText(
        "The file requires unsupported mesh compression (%s). Re-export from Blender with mesh compression disabled.",
        names.c_str());
    return text;
}

std::vector<std::string> requiredMeshCompression(const std::string& path) {
    std::vector<std::string> names;
    const nlohmann::json json = readGltfJson(path);
    // Null, discarded or non-object JSON yields no names.
    if (!json.is_object()) return names;
    const auto required = json.find("extensionsRequired");
    if (required == json.end() || !required->is_array()) return names;
    for (const nlohmann::json& item : *required) {
        // Items that are not strings are skipped; a name listed twice is reported twice.
        if (!item.is_string()) continue;
        const std::string& name = item.get_ref<const std::string&>();
        if (name == "KHR_draco_mesh_compression" || name == "EXT_meshopt_compression") names.push_back(name);
    }
    return names;
}

nlohmann::json readGltfJson(const std::string& path) {
    const std::string extension = lowerExtension(path);
    // lowerExtension makes the match ignore case, so ".GLB" is read as a binary file too.
    if (extension == ".glb") return readGlbJson(path);
    if (extension != ".gltf") return nullptr;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    // A missing or empty file, or one over 16 MiB, gives null before the file is opened.
    if (error || size < 1 || size > maxGltfJsonBytes) return nullptr;
    std::ifstream in(path, std::ios::binary);
    std::string text(size, '\0');
    // A short read gives null.
    if (!in.read(text.data(), std::streamsize(size))) return nullptr;
    return parseWithoutThrowing(text);
}
