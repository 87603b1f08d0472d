#include "app/project_capture.h"

#include "io/json_text.h"
#include "persist/project_file.h"

namespace ProjectSerializer {

ProjectData capture(const AppState& state) {
    ProjectData record;
    if (state.documentIsImage && state.frameRecipe && !state.textures.empty() && state.textures.front() &&
        state.textures.front()->frames)
        record.frames = *state.frameRecipe;
    record.assetPath = state.currentFilePath;
    record.standaloneMode = state.documentIsImage;
    record.exportOptions = state.exportOptions;
    record.colorsBaked = state.colorsBaked;
    record.liveReimport = state.liveReimport;
    record.retroPreview = state.retroPreview;
    if (state.activeTexture >= 0 && size_t(state.activeTexture) < state.textures.size() &&
        state.textures[size_t(state.activeTexture)])
        record.selectedTextureKey = textureKey(*state.textures[size_t(state.activeTexture)]);
    for (const auto& texture : state.textures) {
        if (!texture) continue;
        ProjectTextureRecord entry;
        entry.key = textureKey(*texture);
        entry.name = texture->name;
        entry.materialIndex = texture->materialIndex;
        entry.mapType = texture->mapType;
        entry.paletteIndex = texture->paletteIndex;
        entry.paletteId = texture->paletteId;
        entry.recipeId = texture->recipeId;
        entry.exportEnabled = texture->exportEnabled;
        entry.processAsColor = texture->processAsColor;
        entry.maskPath = texture->maskPath;
        entry.assignedPath = texture->assignedPath;
        entry.settings = texture->settings;
        entry.slotA = texture->settingsSlots[0];
        entry.slotB = texture->settingsSlots[1];
        entry.edits = texture->sourceEdits;
        entry.maskEditBase = texture->maskEditBase;
        record.textures.push_back(std::move(entry));
    }
    return record;
}

bool writeFile(const AppState& state, const std::string& path) {
    if (state.currentFilePath.empty()) return false;
    const nlohmann::json* kept = state.keptTextureRecords.is_array() ? &state.keptTextureRecords : nullptr;
    return writeFile(capture(state), path, state.projectDocument.get(), kept);
}

std::string changeSignature(const AppState& state) {
    nlohmann::json document = toJson(capture(state), state.currentFilePath);
    document["ui"].erase("selectedTextureKey");
    for (nlohmann::json& texture : document["textures"]) {
        const auto id = texture.find("paletteId");
        if (id != texture.end() && id->is_string() && !id->get<std::string>().empty()) texture.erase("paletteIndex");
    }
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ProjectSerializer
