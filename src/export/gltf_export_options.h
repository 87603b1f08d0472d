// The export settings a glTF or GLB export takes from the document when the
// user picks the output file, so later changes of the settings do not reach
// an export already set up; and which model files count as glTF.
#pragma once

#include <string>

#include "io/export_format.h"
#include "io/export_options.h"

struct GltfExportOptions {
    bool binary = true;    // GLB; false: text glTF with its ".bin"
    int scale = 1;         // 1, 2, 4 or 8
    ExportSize exportSize = ExportSize::Native;
    ExportFormat exportFormat = ExportFormat::Png;  // only indexed PNG changes the files
    bool unlit = false;    // used by the keep-source rewrite only
};

// True when the lower-cased extension is exactly ".glb" or ".gltf".
bool isGltfPath(const std::string& path);
