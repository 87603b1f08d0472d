#include "models/companion_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "io/file_types.h"
#include "io/safe_file.h"
#include "models/gltf_document.h"
#include "models/model_paths.h"
#include "models/obj_material_maps.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace Companions {

namespace {

constexpr int maxObjLinesScanned = 1000;

// What the loaders need of a file they are given: a regular file that
// opens for reading (a folder or a dangling link of the name is not).
bool loaderCanRead(const std::string& path) {
    const fs::path file = pathFromUtf8(path);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return false;
    const std::ifstream in(file, std::ios::binary);
    return in.is_open();
}

// True when the glTF loader reads no file for `place` (relative to the
// folder): it leaves the folder, by its name or its real path, or names
// nothing the loader can read.
bool gltfReadsNothing(const std::string& folder, const std::string& place) {
    const std::string path = Models::resolveModelPath(folder, place);
    return path.empty() || !loaderCanRead(path);
}

// Where the glTF loader looks for what `uri` names, relative to the model's
// folder: a buffer's uri percent-decoded, an image's as written.
std::string gltfPlace(CompanionKind kind, const std::string& uri) {
    return kind == CompanionKind::ModelData ? Gltf::bufferFileReference(uri) : uri;
}

// Where the OBJ loader reads a file the model names (as written, backslashes
// counted as separators, else by name in the texture folders); "" when it
// finds none or what it finds is not a file it can read. A folder that
// cannot be listed is a reading problem, which counts as nothing missing.
std::string objFileRead(const std::string& folder, const std::string& reference, bool& unreadable) {
    try {
        std::string found = Models::findTextureFile(folder, reference);
        return loaderCanRead(found) ? found : std::string();
    } catch (const std::exception&) {
        unreadable = true;
        return std::string();
    }
}

// The value of the OBJ's first "mtllib" line within the lines scanned, or "".
std::string firstMtllib(std::istream& in) {
    std::string line;
    for (int count = 0; count < maxObjLinesScanned && std::getline(in, line); ++count) {
        std::string library = mtlKeywordValue(line, "mtllib");
        if (!library.empty()) return library;
    }
    return std::string();
}

// The folders of `folder`'s path that are not there, deepest first.
std::vector<fs::path> missingFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = folder; !at.empty() && fs::symlink_status(at, error).type() == fs::file_type::not_found;
         at = at.parent_path())
        missing.push_back(at);
    return missing;
}

// Makes the `missing` folders, the top one first; the ones made are listed
// in `made`, in that order.
WriteResult makeFolders(const std::vector<fs::path>& missing, std::vector<fs::path>& made) {
    std::error_code error;
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        const bool created = fs::create_directory(*at, error);
        if (error) return writeFailedWith(error.value());
        if (created) made.push_back(*at);
    }
    return {};
}

std::string trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r\n\v\f");
    if (start == std::string::npos) return std::string();
    const size_t end = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(start, end - start + 1);
}

}  // namespace

std::string mtlKeywordValue(const std::string& line, const std::string& keyword) {
    if (line.size() <= keyword.size() || line.compare(0, keyword.size(), keyword) != 0) return std::string();
    if (!std::isspace(static_cast<unsigned char>(line[keyword.size()]))) return std::string();
    return trimmed(line.substr(keyword.size()));
}

std::string firstMissingUri(const nlohmann::json& entries, const std::string& modelFolder, CompanionKind kind) {
    if (!entries.is_array()) return std::string();
    for (const nlohmann::json& entry : entries) {
        if (!entry.is_object()) continue;
        auto uri = entry.find("uri");
        if (uri == entry.end() || !uri->is_string()) continue;
        const std::string& text = uri->get_ref<const std::string&>();
        if (Gltf::startsWithDataPrefix(text)) continue;
        if (gltfReadsNothing(modelFolder, gltfPlace(kind, text))) return text;
    }
    return std::string();
}

std::string firstMissingGltfCompanion(const std::string& gltfPath) {
    std::string text;
    if (!readTextFile(gltfPath, text)) return std::string();
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (!root.is_object()) return std::string();
    const std::string folder = Models::modelDirectory(gltfPath);
    if (auto buffers = root.find("buffers"); buffers != root.end()) {
        std::string missing = firstMissingUri(*buffers, folder, CompanionKind::ModelData);
        if (!missing.empty()) return missing;
    }
    if (auto images = root.find("images"); images != root.end())
        return firstMissingUri(*images, folder, CompanionKind::Image);
    return std::string();
}

std::string firstMissingObjCompanion(const std::string& objPath) {
    std::ifstream in(pathFromUtf8(objPath), std::ios::binary);
    if (!in) return std::string();
    const std::string folder = Models::modelDirectory(objPath);
    const std::string library = firstMtllib(in);
    if (library.empty()) return std::string();
    // The notice follows the loader: what it finds is not missing, and the
    // reference is reported as the model writes it.
    bool unreadable = false;
    const std::string libraryPath = objFileRead(folder, library, unreadable);
    if (libraryPath.empty()) return unreadable ? std::string() : library;
    std::ifstream mtl(pathFromUtf8(libraryPath), std::ios::binary);
    std::string mtlLine;
    while (mtl && std::getline(mtl, mtlLine)) {
        const size_t start = mtlLine.find_first_not_of(" \t\r\n\v\f");
        const std::string value = mtlKeywordValue(start == std::string::npos ? "" : mtlLine.substr(start), "map_Kd");
        const std::string name = ObjMaterialMaps::mtlTextureFileName(value);
        if (name.empty()) continue;
        if (!objFileRead(folder, name, unreadable).empty()) continue;
        return unreadable ? std::string() : value;
    }
    return std::string();
}

std::string missingCompanionFile(const std::string& modelPath) {
    const std::string extension = lowerExtension(modelPath);
    if (extension == ".gltf") return firstMissingGltfCompanion(modelPath);
    if (extension == ".obj") return firstMissingObjCompanion(modelPath);
    return std::string();
}

const std::string& cachedMissingCompanionFile(MissingCompanionCache& cache, uint64_t generation,
                                              const std::string& currentFilePath, bool modelLoaded) {
    if (cache.computed && cache.generation == generation && cache.path == currentFilePath) return cache.result;
    cache.computed = true;
    cache.generation = generation;
    cache.path = currentFilePath;
    cache.result = modelLoaded ? missingCompanionFile(currentFilePath) : std::string();
    return cache.result;
}

CompanionKind companionKind(const std::string& modelPath, const std::string& reference) {
    const std::string extension = lowerExtension(modelPath);
    if (extension == ".obj") {
        std::ifstream in(pathFromUtf8(modelPath), std::ios::binary);
        return firstMtllib(in) == reference ? CompanionKind::ModelData : CompanionKind::Image;
    }
    std::string text;
    if (extension != ".gltf" || !readTextFile(modelPath, text)) return CompanionKind::Image;
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    const auto buffers = root.is_object() ? root.find("buffers") : root.end();
    if (buffers == root.end() || !buffers->is_array()) return CompanionKind::Image;
    for (const nlohmann::json& buffer : *buffers) {
        const auto uri = buffer.is_object() ? buffer.find("uri") : buffer.end();
        if (uri != buffer.end() && uri->is_string() && uri->get_ref<const std::string&>() == reference)
            return CompanionKind::ModelData;
    }
    return CompanionKind::Image;
}

std::string placedReference(const std::string& modelPath, const std::string& reference) {
    if (lowerExtension(modelPath) != ".obj") return gltfPlace(companionKind(modelPath, reference), reference);
    std::string placed = companionKind(modelPath, reference) == CompanionKind::Image
                             ? ObjMaterialMaps::mtlTextureFileName(reference)
                             : reference;
    std::replace(placed.begin(), placed.end(), '\\', '/');
    return placed;
}

CopyOutcome copyTextureBesideModel(const std::string& modelPath, const std::string& reference,
                                   const std::string& locatedFile, const LocatedImageCheck& imageCheck) {
    CopyOutcome outcome;
    const std::string folder = Models::modelDirectory(modelPath);
    const std::string placed = placedReference(modelPath, reference);
    const fs::path target = pathFromUtf8(folder) / pathFromUtf8(placed);
    const std::vector<fs::path> missing = missingFolders(target.parent_path());
    const fs::path existing = missing.empty() ? target.parent_path() : missing.back().parent_path();
    // A folder on the way may be a link that leads out of the model's folder.
    if (!Models::staysInsideFolder(reference) || !Models::staysInsideFolder(placed) ||
        Models::realPathInsideFolder(folder, pathToUtf8(existing)).empty()) {
        outcome.message = formatText("%s names a place outside the model's folder, so nothing was copied.", reference.c_str());
        return outcome;
    }
    // What is there is not the file the model misses (a folder, a link
    // leading nowhere, a file put there since): left alone, and named.
    std::error_code error;
    const fs::file_type there = fs::symlink_status(target, error).type();
    if (there != fs::file_type::not_found && there != fs::file_type::none) {
        outcome.message = formatText("%s is in the way next to the model. Move or rename it, then locate the file again.",
                                     placed.c_str());
        return outcome;
    }
    if (imageCheck && companionKind(modelPath, reference) == CompanionKind::Image) {
        outcome.message = imageCheck(placed);
        if (!outcome.message.empty()) return outcome;
    }
    std::vector<fs::path> made;
    WriteResult written = makeFolders(missing, made);
    if (written) written = copyFileNoReplace(pathFromUtf8(locatedFile), target);
    if (!written) {
        for (auto folderMade = made.rbegin(); folderMade != made.rend(); ++folderMade) fs::remove(*folderMade, error);
        const std::string name = displayName(locatedFile);
        outcome.message = writeFailureOr(withFile(written, pathToUtf8(target)),
                                         formatText("Could not copy %s next to the model.", name.c_str()));
        return outcome;
    }
    outcome.copied = true;
    return outcome;
}

}  // namespace Companions
