/*
 * Turns the open document and its settings into a ProjectData record. That record is used three
 * times: written to a project file together with the file's document and kept records, reduced to
 * a change signature that tells clean from dirty, and read back in by the autosave.
 */
#include "app/project/project_capture.h"

#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "io/export_options.h"
#include "io/json_text.h"
#include "persist/open_project_file.h"
#include "persist/project_file.h"

namespace ProjectSerializer {

ProjectData capture(const Document& document, DocumentSettingsRefs settings) {
    ProjectData record;
    // A frame recipe is saved only for an image whose first texture currently has frames.
    if (document.isImage && document.frameRecipe && !document.textures.empty() && document.textures.front() &&
        document.textures.front()->frames)
        record.frames = *document.frameRecipe;
    record.assetPath = document.filePath;
    record.standaloneMode = document.isImage;
    record.exportOptions = settings.exportOptions;
    record.colorsBaked = document.colorsBaked;
    record.liveReimport = settings.liveReimport;
    record.retroPreview = settings.retroPreview;
    // The selection key is saved only when the active index points at a real texture.
    if (document.activeTexture >= 0 && size_t(document.activeTexture) < document.textures.size() &&
        document.textures[size_t(document.activeTexture)])
        record.selectedTextureKey = textureKey(*document.textures[size_t(document.activeTexture)]);
    for (const auto& texture : document.textures) {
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

WriteResult writeFile(const Document& document, DocumentSettingsRefs settings, const OpenProjectFile& projectFile,
                      const std::string& path) {
    // With no asset path nothing is written, and the result says no write was tried.
    if (document.filePath.empty()) return writeNotTried;
    // Kept records are passed only when they form an array.
    const nlohmann::json* kept = projectFile.keptTextureRecords.is_array() ? &projectFile.keptTextureRecords : nullptr;
    return writeFile(capture(document, settings), path, projectFile.document.get(), kept);
}

std::string changeSignature(const Document& document, DocumentSettingsRefs settings) {
    nlohmann::json record = toJson(capture(document, settings), document.filePath);
    // The selection is left out, so choosing another texture does not make the document dirty.
    record["ui"].erase("selectedTextureKey");
    for (nlohmann::json& texture : record["textures"]) {
        // When a palette has a non-empty id its index is dropped, so a shift in the library's
        // order alone does not count as a change.
        const auto id = texture.find("paletteId");
        if (id != texture.end() && id->is_string() && !id->get<std::string>().empty()) texture.erase("paletteIndex");
    }
    // Invalid UTF-8 in names or paths is replaced, not thrown on.
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ProjectSerializer
