// The separate files a text glTF or an OBJ keeps parts of itself in (buffers
// and images; material library and diffuse textures): finding the first one
// that is missing by reading the model file directly, and copying a file the
// user locates to the place the model expects it, inside the model's folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Companions {

// What a model keeps in a companion file.
enum class CompanionKind : uint8_t {
    ModelData,  // an OBJ's material library, a glTF's buffer
    Image,      // a texture
};

// The first missing companion as the model writes it, or "" (also for GLB,
// other formats and any reading problem). A file counts as there when the
// model's loader reads it where it looks: a regular file that opens, inside
// the model's folder; anything else of that name (a folder) is missing.
std::string missingCompanionFile(const std::string& modelPath);

std::string firstMissingGltfCompanion(const std::string& gltfPath);
// `entries` are the glTF's buffers (ModelData), whose uris the loader reads
// percent-decoded, or its images, whose uris it reads as written. A place
// that leaves the model's folder counts as missing without being looked at.
std::string firstMissingUri(const nlohmann::json& entries, const std::string& modelFolder, CompanionKind kind);
// Scans at most the first 1000 lines for "mtllib", then that library's
// "map_Kd" lines. A file counts as there when the OBJ loader finds it (a
// name written on Windows, ".\\wood.jpg", included) and can read it; a
// missing one is reported as written.
std::string firstMissingObjCompanion(const std::string& objPath);
// The trimmed rest of a line that starts with `keyword` (exact, first
// column) followed by white space; "" otherwise.
std::string mtlKeywordValue(const std::string& line, const std::string& keyword);

// The answer for the open document, computed again only when the document
// generation or its path changes (the texture list asks every frame).
struct MissingCompanionCache {
    uint64_t generation = 0;
    std::string path;
    std::string result;
    bool computed = false;
};
const std::string& cachedMissingCompanionFile(MissingCompanionCache& cache, uint64_t generation,
                                              const std::string& currentFilePath, bool modelLoaded);

// The kind of the file `reference` (as the model writes it) names: model
// data when it is the OBJ's first "mtllib" or the uri of one of the glTF's
// buffers, an image otherwise.
CompanionKind companionKind(const std::string& modelPath, const std::string& reference);

// Where the loader looks for the file `reference` names, relative to the
// model's folder: an OBJ's backslashes read as separators (files written on
// Windows) and the options in front of its texture's name left out; a glTF
// buffer's uri percent-decoded ("" for a web address, never read).
std::string placedReference(const std::string& modelPath, const std::string& reference);

struct CopyOutcome {
    bool copied = false;
    std::string message;  // translated, when not copied
};

// Why the located file cannot be the image the model looks for under
// `placed` (placedReference), translated; "" when it can.
using LocatedImageCheck = std::function<std::string(const std::string& placed)>;

// Copies `locatedFile` to the model's folder + placedReference, creating
// folders. Refused, with nothing made: a place that leaves the model's
// folder (by the reference or by the real path of its folders), anything
// already at that place (named as in the way; it is never replaced), and an
// image `imageCheck` turns down. A copy that fails (a full disk) leaves
// neither a file nor the folders made for it.
CopyOutcome copyTextureBesideModel(const std::string& modelPath, const std::string& reference,
                                   const std::string& locatedFile, const LocatedImageCheck& imageCheck = {});

}  // namespace Companions
