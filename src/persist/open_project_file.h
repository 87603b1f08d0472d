// The project file as it was read, kept while its document is open: a save
// merges the whole file back, so keys this program does not read survive,
// and writes back unchanged the texture elements that matched no texture, so
// a model missing a map does not lose its record. Empty when no project is
// open.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

namespace ProjectSerializer {

struct OpenProjectFile {
    std::shared_ptr<nlohmann::json> document;  // null when no project was read
    nlohmann::json keptTextureRecords;          // null, or an array of texture elements
};

}  // namespace ProjectSerializer
