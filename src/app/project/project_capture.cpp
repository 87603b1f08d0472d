#include "app/project/project_capture.h"

#include "app/state/app_state.h"
#include "io/json_text.h"
#include "persist/project_file.h"

namespace ProjectSerializer {

ProjectData capture(const AppState& state) {
    ProjectData record;
    if (state.document.isImage && state.document.frameRecipe && !state.document.textures.empty() &&
        state.document.textures.front() && state.document.textures.front()->frames)
        record.frames = *state.document.frameRecipe;
    record.assetPath = state.document.filePath;
    record.standaloneMode = state.document.isImage;
    record.exportOptions = state.exportOptions;
    record.colorsBaked = state.document.colorsBaked;
    record.liveReimport = state.liveReimport;
    record.retroPreview = state.retroPreview;
    if (state.document.activeTexture >= 0 && size_t(state.document.activeTexture) < state.document.textures.size() &&
        state.document.textures[size_t(state.document.activeTexture)])
        record.selectedTextureKey = textureKey(*state.document.textures[size_t(state.document.activeTexture)]);
    for (const auto& texture : state.document.textures) {
        if (!texture) continue;
        ProjectTextureRecord entry;
        entry.key = textureKey(*texture);
        entry.name = texture->name;
        entry.materialIndex = texture->materialIndex;
        entry.mapType = texture->mapType;
        entry.edit = texture->edit;
        entry.exportEnabled = texture->exportEnabled;
        entry.processAsColor = texture->processAsColor;
        entry.maskPath = texture->maskPath;
        entry.assignedPath = texture->assignedPath;
        entry.slotA = texture->settingsSlots[0];
        entry.slotB = texture->settingsSlots[1];
        entry.edits = texture->sourceEdits;
        entry.maskEditBase = texture->maskEditBase;
        record.textures.push_back(std::move(entry));
    }
    return record;
}

bool writeFile(const AppState& state, const std::string& path) {
    if (state.document.filePath.empty()) return false;
    const nlohmann::json* kept =
        state.projectFile.keptTextureRecords.is_array() ? &state.projectFile.keptTextureRecords : nullptr;
    return writeFile(capture(state), path, state.projectFile.document.get(), kept);
}

std::string changeSignature(const AppState& state) {
    nlohmann::json document = toJson(capture(state), state.document.filePath);
    document["ui"].erase("selectedTextureKey");
    for (nlohmann::json& texture : document["textures"]) {
        const auto id = texture.find("paletteId");
        if (id != texture.end() && id->is_string() && !id->get<std::string>().empty()) texture.erase("paletteIndex");
    }
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ProjectSerializer
