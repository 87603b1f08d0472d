// How a project file names other files: each path twice, relative to the
// project's folder and absolute, so a project moved with its asset and one
// moved alone both find it; and, for bytes that are not UTF-8 (which the JSON
// writer would replace), a hex twin holding the exact bytes. Paths are UTF-8
// strings; stored forms use forward slashes.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace StoredPaths {

// Sets object[key] to the path; when the path is not valid UTF-8, also
// object[key + "Hex"] to its bytes in lower-case hexadecimal.
void writePathWithHex(nlohmann::json& object, const std::string& key, const std::string& path);

// object[key] ("" when missing), replaced by the hex twin's bytes only when
// the twin is well-formed and writes as the same JSON text as the plain value
// (so a twin left from an older path never wins). Throws the JSON library's
// type error when `object` is not an object or the key holds a non-string.
std::string readPathWithHex(const nlohmann::json& object, const std::string& key);

// The path relative to the folder of `projectPath` (both made weakly
// canonical first); the path itself when that fails. "" for "".
std::string relativeStoredPath(const std::string& path, const std::string& projectPath);

// The absolute, lexically normal path; "" for "" or when it cannot be made.
std::string absoluteStoredPath(const std::string& path);

// The path to use for a stored pair: the relative one against the project's
// folder (its real folder too, when reached through a link) when that exists,
// else the stored absolute one when that exists, else the relative one
// against the folder. An empty relative path gives the absolute one.
std::string resolveStoredPath(const std::string& relative, const std::string& absolute,
                              const std::string& projectPath);

}  // namespace StoredPaths
