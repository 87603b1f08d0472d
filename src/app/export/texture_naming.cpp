/*
 * Builds the file stems for exported textures from the document's name, each texture's name and
 * the export name template. Each part is cleaned into a usable file name. The templated plan also
 * makes every name unique across the document's textures.
 */
#include "app/export/texture_naming.h"

#include "doc/document.h"
#include "export/unique_output_paths.h"
#include "io/export_names.h"
#include "io/export_options.h"

namespace TextureNaming {

namespace {

// The fallback is empty, so a document whose name cleans to nothing adds no prefix in
// makeDefaultTextureStem.
std::string modelStem(const Document& document) {
    return ExportNames::sanitizeFileName(ExportNames::stripImageExtension(document.name), "");
}

std::string textureStem(const TextureEntry& entry) {
    return ExportNames::sanitizeFileName(ExportNames::stripImageExtension(entry.name), "texture");
}

}  // namespace

std::string makeDefaultTextureStem(const Document& document, const TextureEntry& entry) {
    const std::string model = modelStem(document);
    const std::string texture = textureStem(entry);
    // Example: document "crate.png" and texture "wood.png" give "crate_wood". A texture itself
    // named "crate" gives just "crate", with no repeat.
    if (!model.empty() && model != texture) return model + "_" + texture;
    return texture;
}

std::string expandTextureNameTemplate(const Document& document, const ExportOptions& exportOptions,
                                      const TextureEntry& entry) {
    if (exportOptions.nameTemplate.empty()) return {};
    NameTemplateValues values;
    values.model = modelStem(document);
    // The texture's own cleaned name, with "texture" as the fallback when it cleans to nothing.
    values.name = textureStem(entry);
    if (entry.materialIndex >= 0) {
        // The last row of that material, its name as the model gives it.
        for (const MaterialRow& row : document.materialRows)
            if (row.materialIndex == entry.materialIndex) values.material = row.name;
        values.map = MapSlots::fileWord(entry.mapType, document.metallicWorkflow);
    }
    return ExportNames::expandNameTemplate(exportOptions.nameTemplate, values);
}

std::vector<std::string> planTemplatedTextureFiles(const Document& document, const ExportOptions& exportOptions) {
    if (exportOptions.nameTemplate.empty()) return {};
    std::vector<std::string> stems;
    // Null texture slots are skipped, so the list holds one entry per non-null texture.
    for (const auto& entry : document.textures)
        if (entry) stems.push_back(expandTextureNameTemplate(document, exportOptions, *entry));
    // The paths are planned under an empty folder, and the first character of each is then dropped
    // to leave only the file name.
    std::vector<std::string> files = planUniqueOutputPaths("", stems, ".png", "");
    for (std::string& file : files) file.erase(0, 1);
    return files;
}

}  // namespace TextureNaming
