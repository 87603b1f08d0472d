// The OBJ follow-up of a model load: reads the material library again for
// the maps the OBJ loader leaves out (or could not find), finds their files
// by case-blind name beside the model, merges alpha maps into diffuse maps,
// and reports material names and missing textures.
#pragma once

#include <string>

#include "models/deferred_images.h"
#include "models/model.h"
#include "models/model_import_info.h"

namespace ObjMaterialMaps {

// Fills map textures the model's materials lack; never replaces one.
Models::ModelImportInfo loadObjMaterialMaps(Models::Model& model, const std::string& objPath,
                                            Models::DeferredImageList& list);

// The rest of the first line that starts with "mtllib", trimmed; "" when
// none or the file cannot be read.
std::string objMtllibReference(const std::string& objPath);

// The file name of an MTL texture statement once its options are skipped:
// -s, -o and -t take up to three numbers, -mm two, others one argument.
std::string mtlTextureFileName(const std::string& rest);

// Puts the alpha file's grey values into the diffuse file's alpha channel
// (stretched by nearest neighbour when sizes differ) and makes the result
// the material's diffuse texture. Does nothing once the load is cancelled or
// when either file does not decode.
void mergeAlphaMap(Models::Material& material, const std::string& diffusePath, const std::string& alphaPath,
                   Models::DeferredImageList& list);

}  // namespace ObjMaterialMaps
