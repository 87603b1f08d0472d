#include "app/export/texture_naming.h"

#include "app/state/app_state.h"
#include "export/unique_output_paths.h"
#include "io/export_names.h"

namespace TextureNaming {

namespace {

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
    if (!model.empty() && model != texture) return model + "_" + texture;
    return texture;
}

std::string expandTextureNameTemplate(const AppState& state, const TextureEntry& entry) {
    if (state.exportOptions.nameTemplate.empty()) return {};
    NameTemplateValues values;
    values.model = modelStem(state.document);
    values.name = textureStem(entry);
    if (entry.materialIndex >= 0) {
        // The last row of that material, its name as the model gives it.
        for (const MaterialRow& row : state.document.materialRows)
            if (row.materialIndex == entry.materialIndex) values.material = row.name;
        values.map = MapSlots::fileWord(entry.mapType, state.document.metallicWorkflow);
    }
    return ExportNames::expandNameTemplate(state.exportOptions.nameTemplate, values);
}

std::vector<std::string> planTemplatedTextureFiles(const AppState& state) {
    if (state.exportOptions.nameTemplate.empty()) return {};
    std::vector<std::string> stems;
    for (const auto& entry : state.document.textures)
        if (entry) stems.push_back(expandTextureNameTemplate(state, *entry));
    std::vector<std::string> files = planUniqueOutputPaths("", stems, ".png", "");
    for (std::string& file : files) file.erase(0, 1);
    return files;
}

}  // namespace TextureNaming
