// The choice a glTF or GLB model export makes without asking anyone: keep
// the source file with the processed textures when the model came from glTF
// and its colours are not baked, else rebuild it from the loaded model; and
// the list of what such a rebuild (or the OBJ bundle) leaves out. The batch
// calls it for the documents it loads; the window's export actions share the
// loss list.
#pragma once

#include <string>
#include <vector>

#include "export/model_export_input.h"
#include "io/safe_file.h"
#include "models/model.h"
#include "models/model_import_info.h"

namespace ModelExportChoice {

// What the choice reads of a document besides the writers' input.
struct Document {
    ModelExport::Input input;
    const Models::ModelImportInfo* info = nullptr;  // null: no import facts
    bool colorsBaked = false;
    int exportScale = 1;
    bool exportUnlit = false;
};

// Translated labels of what a rebuild leaves out, in a fixed order:
// "skeleton", "animation", "morph targets", "object hierarchy", "second UV
// set", "metallic, roughness and emissive factors", "alpha mode",
// "double-sided flag", then "metallic and roughness maps" (glTF target) or
// "occlusion map" (OBJ target) when some texture of the list, enabled or not,
// is such a map.
std::vector<std::string> rebuildLosses(const Models::ModelImportInfo& info, const Models::Model* model,
                                       const std::vector<const TextureEntry*>& textures, bool objTarget);

// Writes `path` as GLB: the keep-source rewrite when it applies and works,
// else the rebuild. `notes` (may be null) gets "could not keep %s" or
// "rebuilt, which leaves out %s"; a failed rewrite's message stays in
// `error` (may be null) even when the rebuild then succeeds. The result is
// the rebuild's when it ran.
WriteResult exportGltf(const Document& document, const std::string& path, std::string* error,
                       std::vector<std::string>* notes);

}  // namespace ModelExportChoice
