/*
 * Plans one output path for each name so that no two collide within a single call. Each name has
 * its image extension stripped and is sanitised, then gets numbered until its file name, with
 * ASCII letters lowered, has not been given out yet.
 */
#include "export/unique_output_paths.h"

#include <unordered_set>

#include "io/export_names.h"

namespace {

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

std::vector<std::string> planUniqueOutputPaths(const std::string& folder, const std::vector<std::string>& names,
                                               const std::string& extension, const std::string& suffix) {
    std::unordered_set<std::string> used;
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) {
        const std::string base = ExportNames::sanitizeFileName(ExportNames::stripImageExtension(name), "texture");
        std::string candidate = base + suffix + extension;
        // Two names that sanitise to the same base get base + suffix + extension, then base_2 +
        // suffix + extension, and so on. Lowering letters makes names that differ only in case
        // collide too.
        for (int n = 2; used.count(asciiLower(candidate)); ++n)
            candidate = base + "_" + std::to_string(n) + suffix + extension;
        used.insert(asciiLower(candidate));
        paths.push_back(folder + "/" + candidate);
    }
    return paths;
}
