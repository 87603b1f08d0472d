#include "tools/looks/look_sheet_export.h"

#include <filesystem>
#include <vector>

#include "app/app_state.h"
#include "doc/look_sheet.h"
#include "doc/looks.h"
#include "io/export_names.h"
#include "io/png_encoder.h"
#include "platform/text.h"

namespace LookSheetExport {

std::string suggestedFileName(const TextureEntry& texture) {
    return ExportNames::sanitizeFileName(ExportNames::stripImageExtension(texture.name), "texture") + "_looks.png";
}

void exportSheet(AppState& state, const PaletteLibrary& library, const Image& blueNoise) {
    const TextureEntry* texture = activeTextureEntry(state.document);
    if (!texture) return;
    std::vector<Preset> looks;
    std::vector<std::string> labels;
    for (const EraLookInfo& era : Looks::eraLooks()) {
        looks.push_back(makeEraLook(era.id, texture));
        labels.push_back(era.name);
    }
    const std::optional<std::string> path = saveFileDialog(state.services.fileDialogs, "Export Look Sheet",
                                                           suggestedFileName(*texture), {"*.png"}, "PNG Image");
    if (!path || path->empty()) return;
    OwnedImage sheet = LookSheet::render(*texture, library, looks, labels, state.exportOptions.scale, blueNoise);
    if (!sheet.image.data) {
        setStatus(state, "Could not build the look sheet. Lower the export scale.", StatusKind::Error);
        return;
    }
    const std::filesystem::path written(*path);
    if (savePng(sheet.image, *path))
        setStatusWithFolder(state, formatText(tr("Saved %s"), written.filename().string().c_str()),
                            written.parent_path().string());
    else
        setStatus(state, "Could not write the look sheet.", StatusKind::Error);
}

}  // namespace LookSheetExport
