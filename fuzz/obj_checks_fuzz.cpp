// The OBJ and MTL pre-checks on untrusted text: the number, face and line
// checks, the fan rewrite, the MTL line checks and texture-option skipping.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "models/obj_material_maps.h"
#include "models/obj_text_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string text = input;
    if (ObjChecks::checkObjText(text)) {
        // A checked text passes its own check again unchanged.
        std::string again = text;
        if (!ObjChecks::checkObjText(again)) __builtin_trap();
    }
    std::istringstream lines(input);
    ObjChecks::checkMtlLines(lines);
    ObjMaterialMaps::mtlTextureFileName(input);
    return 0;
}
