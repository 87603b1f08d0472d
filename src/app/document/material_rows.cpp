/*
 * Answers the Textures window's questions about the open model's material rows: which rows to
 * list, which lack a base-colour texture, whether the panel and the missing-file line show, and
 * which texture is selected. needsBaseColor is the shared test that panelWanted and
 * missingLineShown build on; locateMissingFile passes a non-empty choice on to the companion copy.
 */
#include "app/document/material_rows.h"

#include "doc/document.h"
#include "app/document/missing_companion.h"

namespace MaterialRows {

bool listed(const MaterialRow& row) { return row.used || !row.textureIndices.empty(); }

bool needsBaseColor(const Document& document, const MaterialRow& row) {
    if (!row.used) return false;
    for (const int32_t index : row.textureIndices) {
        const TextureEntry* texture = textureEntryAt(document, index);
        // An index that textureEntryAt does not resolve is skipped, so a used row whose only
        // textures are invalid still needs a base colour.
        if (texture && texture->mapType == MapSlot::Albedo) return false;
    }
    return true;
}

void selectTexture(Document& document, int32_t& activePaletteIndex, int32_t index, int32_t materialRow) {
    const TextureEntry* texture = textureEntryAt(document, index);
    document.activeTexture = texture ? index : -1;
    activePaletteIndex = texture ? texture->edit.paletteIndex : -1;
    document.activeMaterialIndex = materialRow;
}

bool panelWanted(const Document& document) {
    if (!document.modelLoaded) return false;
    if (document.textures.size() >= 2) return true;
    for (const MaterialRow& row : document.materialRows)
        if (needsBaseColor(document, row)) return true;
    return false;
}

bool missingLineShown(const Document& document, const std::string& missingFile) {
    if (missingFile.empty()) return false;
    bool assigned = false;
    for (const auto& entry : document.textures) assigned = assigned || (entry && !entry->assignedPath.empty());
    // When no texture has an assigned path, the line shows without consulting the rows.
    if (!assigned) return true;
    // Assigned images but no rows: no row can need a base colour, so the line hides.
    if (document.materialRows.empty()) return false;
    for (const MaterialRow& row : document.materialRows)
        if (needsBaseColor(document, row)) return true;
    return false;
}

void locateMissingFile(const Document& document, WindowRequests& requests, StatusLine& status,
                       const std::string& reference, const std::string& chosenFile) {
    if (chosenFile.empty()) return;
    Companions::copyTextureBesideModel(document, requests, status, reference, chosenFile);
}

}  // namespace MaterialRows
