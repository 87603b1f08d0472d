// The separate files a text glTF or an OBJ keeps parts of itself in (buffers
// and images; material library and diffuse textures): finding the first one
// that is missing by reading the model file directly, and copying a file the
// user locates to the place the model expects it, inside the model's folder.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Companions {

// The first missing companion as the model writes it, or "" (also for GLB,
// other formats and any reading problem). A glTF reference that leaves the
// model's folder counts as missing without being looked at.
std::string missingCompanionFile(const std::string& modelPath);

std::string firstMissingGltfCompanion(const std::string& gltfPath);
std::string firstMissingUri(const nlohmann::json& entries, const std::string& modelFolder);
// Scans at most the first 1000 lines for "mtllib", then that library's
// "map_Kd" lines. A file counts as there when the OBJ loader finds it (a
// name written on Windows, ".\\wood.jpg", included); a missing one is
// reported as written.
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

struct CopyOutcome {
    bool copied = false;
    std::string message;  // translated, when not copied
};

// Copies `locatedFile` to the model folder + `reference`, creating folders;
// for an OBJ a backslash in the reference is a separator, as its loader reads it.
// Refuses a reference that leaves the model's folder and never replaces an
// existing file (then the reference is no longer the missing one).
CopyOutcome copyTextureBesideModel(const std::string& modelPath, const std::string& reference,
                                   const std::string& locatedFile);

}  // namespace Companions
