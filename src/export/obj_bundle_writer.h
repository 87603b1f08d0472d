// The OBJ bundle: one ".obj" with the model's geometry, one ".mtl" with its
// materials and every enabled texture as an image file, in the folders of
// the engine layout. Built from memory only; the source file is not read.
#pragma once

#include <string>
#include <vector>

#include "export/model_export_input.h"
#include "io/safe_file.h"

namespace ObjBundle {

// Writes the textures, then <stem>.obj and <stem>.mtl, under `folder` (the
// layout's texture and model folders inside it, created as needed). A
// failure that wrote nothing when the model has no exportable mesh or the
// scale is not 1, 2, 4 or 8; else the failure of the folder or file that
// could not be made, naming the file (a texture too large at the scale, or
// out of memory, fails as such). Files written before a failure stay.
// An indexed PNG of too many colours is written as a plain PNG without
// palette file, its file name listed in `fullColor` (when given; cleared
// first); any other failure of its files ends the export.
WriteResult exportObjBundle(const ModelExport::Input& input, const std::string& folder, int scale,
                            std::vector<std::string>* fullColor = nullptr);

// The two texts of a bundle named `stem`. `textureFolder` is the texture
// folder as seen from the model folder ("" when they are one folder). False,
// leaving both texts untouched, when the model cannot be written.
bool writeObjAndMtl(const ModelExport::Input& input, const std::string& stem, std::string* objText,
                    std::string* mtlText, const std::string& textureFolder);

// The file name of texture `textureIndex` in a bundle: the templated name
// when there is one, else stem + "_tex" + index + ".png".
std::string textureFileName(const ModelExport::Input& input, const std::string& stem, int textureIndex);

}  // namespace ObjBundle
