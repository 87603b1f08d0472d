// What a model load learns beyond the Model record: material names, the
// textures that could not be found, and the facts a rebuilt export would
// lose. One per loaded model, handed from the load task to the document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ModelAnim {
struct Rig;  // built by the animation rig, which fills `rig`
}

namespace Models {

struct ModelImportInfo {
    std::vector<std::string> materialNames;    // indexed like the model's materials; "" when unnamed
    std::vector<std::string> missingTextures;  // file labels, each once, in the order met
    bool fromGltf = false;  // map 1 holds metalness and vertex colours are linear
    int32_t skinCount = 0;
    int32_t animationCount = 0;
    int32_t morphTargetCount = 0;
    int32_t meshNodeCount = 0;
    bool hasSecondUvSet = false;
    bool hasMaterialFactors = false;
    bool hasAlphaMode = false;
    bool hasDoubleSided = false;
    std::shared_ptr<const ModelAnim::Rig> rig;
};

}  // namespace Models
