// The file stems of exported textures: the default "model_texture" stem, the
// document's export name template filled in for one texture, and the unique
// templated file names the model exports use. Read the document and the
// export options on the user-interface thread.
#pragma once

#include <string>
#include <vector>

struct Document;
struct ExportOptions;
struct TextureEntry;

namespace TextureNaming {

// The model stem (the open file's name, image extension stripped, made a
// safe file name; may be empty) + "_" + the texture's stem (fallback
// "texture"), or the texture's stem alone when the model stem is empty or
// the same.
std::string makeDefaultTextureStem(const Document& document, const TextureEntry& entry);

// The export name template filled in for the texture, or empty when the
// template is empty. "{material}" is the name of the texture's material row
// (empty for a plain image), "{map}" its map's word (MapSlots::fileWord).
std::string expandTextureNameTemplate(const Document& document, const ExportOptions& exportOptions,
                                      const TextureEntry& entry);

// With a template: one unique file name (stem + ".png") per texture of the
// document, in texture order, enabled for export or not. Without: empty.
std::vector<std::string> planTemplatedTextureFiles(const Document& document, const ExportOptions& exportOptions);

}  // namespace TextureNaming
