/*
 * Recognises glTF model paths by their lower-cased extension alone.
 */
#include "export/gltf_export_options.h"

#include "io/file_types.h"

bool isGltfPath(const std::string& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".glb" || extension == ".gltf";
}
