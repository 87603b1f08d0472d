/*
 * Confines every file a model names to the model's folder tree in two layers: staysInsideFolder
 * judges a reference by its text alone, and realPathInsideFolder compares real paths, with links
 * resolved, component by component. resolveModelPath applies both in turn, and
 * confineToModelFolder the real-path layer alone. findTextureFile adds a search by file name,
 * without ASCII case, in the folder and a few subfolders, passing each hit through the same gate.
 */
#include "models/model_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "io/safe_file.h"

namespace fs = std::filesystem;

namespace Models {

namespace {

// Backslashes count as separators on every system, so Windows-style references parse the same
// everywhere.
std::string forwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Only A to Z fold; UTF-8 bytes of other letters must match exactly.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string modelDirectory(const std::string& path) {
    const fs::path parent = pathFromUtf8(path).parent_path();
    return parent.empty() ? std::string(".") : pathToUtf8(parent);
}

bool staysInsideFolder(const std::string& reference) {
    const std::string slashed = forwardSlashes(reference);
    if (slashed.empty() || slashed.find('\0') != std::string::npos) return false;
    const fs::path path(slashed);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    // depth counts folders entered and must never drop below zero: "a/../b" passes, "a/../../b"
    // fails at its second "..".
    int depth = 0;
    for (const fs::path& part : path) {
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    return true;
}

std::string realPathInsideFolder(const std::string& modelFolder, const std::string& path) {
    const fs::path file = pathFromUtf8(path);
    const fs::path folderPath = pathFromUtf8(modelFolder.empty() ? std::string(".") : modelFolder);
    if (file.empty() || folderPath.empty()) return std::string();
    std::error_code error;
    // canonical needs the file to exist, so a missing file also gives "".
    const fs::path real = fs::canonical(file, error);
    if (error) return std::string();
    const fs::path folder = fs::canonical(folderPath, error);
    if (error) return std::string();
    // Inside means every component of the folder starts the file's path.
    auto r = real.begin();
    // Comparing components rather than text keeps "/m/models2" from counting as inside
    // "/m/models".
    for (auto f = folder.begin(); f != folder.end(); ++f, ++r) {
        if (r == real.end() || *f != *r) return std::string();
    }
    return pathToUtf8(real);
}

std::string confineToModelFolder(const std::string& modelFolder, const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(pathFromUtf8(path), error);
    // Anything but not_found, including a status that could not be read, must pass the real-path
    // test.
    if (status.type() == fs::file_type::not_found) return path;
    return realPathInsideFolder(modelFolder, path).empty() ? std::string() : path;
}

std::string resolveModelPath(const std::string& folder, const std::string& reference) {
    if (!staysInsideFolder(reference)) return std::string();
    return confineToModelFolder(folder, folder + "/" + reference);
}

std::string referenceFileName(const std::string& reference) {
    const std::string slashed = forwardSlashes(reference);
    const size_t slash = slashed.rfind('/');
    return slash == std::string::npos ? slashed : slashed.substr(slash + 1);
}

std::string findTextureFile(const std::string& modelFolder, const std::string& reference) {
    const std::string slashed = forwardSlashes(reference);
    const fs::path folder = pathFromUtf8(modelFolder);
    if (staysInsideFolder(slashed)) {
        const fs::path joined = folder / pathFromUtf8(slashed);
        std::error_code error;
        if (fs::is_regular_file(joined, error) && !confineToModelFolder(modelFolder, pathToUtf8(joined)).empty())
            return pathToUtf8(joined);
    }
    // "../shared/Wood.PNG" fails the direct check, then is sought as "wood.png" in the folder and
    // its subfolders; the first match inside the tree wins.
    const std::string sought = lowerAscii(referenceFileName(slashed));
    // A reference ending in a separator, ".", or ".." has no file name to seek.
    if (sought.empty() || sought == "." || sought == "..") return std::string();
    for (const char* sub : {"", "textures", "Textures", "tex", "maps"}) {
        const fs::path dir = *sub ? folder / sub : folder;
        std::error_code error;
        if (!fs::is_directory(dir, error)) continue;
        fs::directory_iterator it(dir, error);
        if (error) continue;
        for (const fs::directory_entry& entry : it) {
            if (lowerAscii(pathToUtf8(entry.path().filename())) != sought) continue;
            const std::string found = pathToUtf8(entry.path());
            if (!confineToModelFolder(modelFolder, found).empty()) return found;
        }
    }
    return std::string();
}

void appendUnique(std::vector<std::string>& list, const std::string& text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

}  // namespace Models
