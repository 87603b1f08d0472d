// One material of the open model as the Textures window lists it, with the
// textures that feed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MaterialRow {
    std::string name;
    int32_t materialIndex = -1;
    std::vector<int32_t> textureIndices;  // positions in Document::textures
    bool used = false;                    // some mesh draws with it
};
