// The keep-source export: the glTF or GLB file the model was loaded from,
// written again (as GLB or text glTF) with only the images of the textures
// that changed replaced by the processed textures. Members keep their order;
// skins, animations, extensions and everything the loaded model cannot hold
// survive. Images no longer used are cut from the buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/gltf_export_options.h"
#include "export/model_export_input.h"
#include "io/safe_file.h"
#include "platform/owned_image.h"

namespace GltfRewrite {

// Rewrites input.sourcePath to `outputPath`: GLB or text glTF, scale, export
// size and format and the unlit extension from `options`; the engine layout
// and the template names from `input`. A file the source names outside its
// own folder is never read: the rewrite fails, saying so. On failure `error`
// (when given) receives the translated message and the output file is not
// written (side files written before stay). External images of the source
// that could not be kept are listed in `notCopied` (file names) and are no
// failure. A refusal before any write fails as a write not tried.
WriteResult rewriteGltfWithTextures(const ModelExport::Input& input, const std::string& outputPath,
                                    const GltfExportOptions& options, std::string* error,
                                    std::vector<std::string>* notCopied);

// The first texture of the list with that material and map, -1 when none.
int findTextureEntry(const ModelExport::Input& input, int materialIndex, MapSlot mapType);

// True when the texture is enabled and its export differs from what the
// source holds: any scale but 1, source edits, an assigned image, another
// size, or other pixels.
bool textureNeedsReplacing(const TextureEntry* texture, const GltfExportOptions& options);

// A glTF metallic-roughness image: red occlusion, green roughness, blue
// metalness, each from its processed map's red channel (scaled) when given,
// else from the decoded source image, resampled nearest to the larger size
// of the roughness and metallic maps. Empty when neither map is given.
OwnedImage packMetallicRoughness(const Image& source, const TextureEntry* roughness, const TextureEntry* metallic,
                                 const TextureEntry* occlusion, const GltfExportOptions& options);

}  // namespace GltfRewrite
