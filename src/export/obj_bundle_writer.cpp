#include "export/obj_bundle_writer.h"

namespace ObjBundle {

bool exportObjBundle(const ModelExport::Input&, const std::string&, int) { return false; }

bool writeObjAndMtl(const ModelExport::Input&, const std::string&, std::string*, std::string*, const std::string&) {
    return false;
}

std::string textureFileName(const ModelExport::Input&, const std::string& stem, int textureIndex) {
    return stem + "_tex" + std::to_string(textureIndex) + ".png";
}

}  // namespace ObjBundle
