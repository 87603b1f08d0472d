/*
 * Exports one PNG showing the active texture under each era look. exportSheet gathers everything
 * on the calling thread: the era presets and labels, the texture's source and mask, the palettes
 * the looks resolve to, the export scale and the blue noise pattern. It then asks for a path and
 * hands a worker to BackgroundExport. The worker, buildAndWrite, renders the sheet and saves it
 * off the window's thread, and the completion callback reports the result on the status line.
 */
#include "tools/looks/look_sheet_export.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "app/jobs/background_export.h"
#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "doc/look_sheet.h"
#include "doc/looks.h"
#include "io/export_names.h"
#include "io/export_options.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "palettes/preset.h"
#include "platform/text.h"

namespace LookSheetExport {

namespace {

// What the worker reads: the pixels shared, the palettes the looks use
// copied, so the document and the library may change while it runs.
struct SheetInputs {
    // Only the name, source and mask are filled in by exportSheet.
    TextureEntry texture;
    // This holds only the palettes the looks use, each at most once; the looks refer to them by
    // id.
    PaletteLibrary palettes;
    std::vector<Preset> looks;
    // There is one label per look, at the same index.
    std::vector<std::string> labels;
    int scale = 1;
    // This may be null, in which case an empty image is used as the pattern.
    std::shared_ptr<const OwnedImage> blueNoise;
};

BackgroundExport::Outcome buildAndWrite(const SheetInputs& in, const std::string& path,
                                        BackgroundExport::Progress& progress) {
    BackgroundExport::Outcome outcome;
    // A function-local static, so the empty pattern reference outlives the call.
    static const Image noPattern{};
    const Image& pattern = in.blueNoise ? in.blueNoise->image : noPattern;
    OwnedImage sheet = LookSheet::render(in.texture, in.palettes, in.looks, in.labels, in.scale, pattern);
    // A cancel during rendering skips the write and returns with no error and nothing written.
    if (progress.cancel.load()) return outcome;
    // Null pixel data is taken as a failed render, for example when the sheet at this scale is too
    // large to allocate.
    if (!sheet.image.data) outcome.error = tr("Could not build the look sheet. Lower the export scale.");
    else if (const WriteResult written = savePng(sheet.image, path); !written)
        outcome.error = writeFailureText(written, "Could not write the look sheet.");
    else outcome.written = 1;
    // done reaches 1 only after a write attempt, matching the total of 1 passed to
    // BackgroundExport::start.
    progress.done.store(1);
    return outcome;
}

}  // namespace

std::string suggestedFileName(const TextureEntry& texture) {
    return ExportNames::sanitizeFileName(ExportNames::stripImageExtension(texture.name), "texture") + "_looks.png";
}

bool exportSheet(ExportRefs exports, const PaletteLibrary& library, std::shared_ptr<const OwnedImage> blueNoise) {
    const TextureEntry* texture = activeTextureEntry(exports.document);
    if (!texture) return false;
    if (BackgroundExport::refuseWhileRunning(exports.exportJob, exports.status)) return false;
    auto inputs = std::make_shared<SheetInputs>();
    // The looks are built before the dialog; labels are pushed alongside, so index i labels look
    // i.
    for (const EraLookInfo& era : Looks::eraLooks()) {
        inputs->looks.push_back(makeEraLook(era.id, texture));
        inputs->labels.push_back(era.name);
    }
    const std::string suggested = suggestedFileName(*texture);
    const std::optional<std::string> path =
        saveFileDialog(exports.services.fileDialogs, "Export Look Sheet", suggested, {"*.png"}, "PNG Image");
    // An empty path is treated like a cancelled dialog.
    if (!path || path->empty()) return false;
    // The sheet reads only the source and the mask of the texture.
    inputs->texture.name = texture->name;
    inputs->texture.source = texture->source;
    inputs->texture.mask = texture->mask;
    // Only the palettes the looks use, each named by its id in the copy.
    for (Preset& look : inputs->looks) {
        // A look whose palette cannot be resolved keeps no palette index. A resolved one points to
        // its palette by id only, with filename and name cleared, so the copied library is its
        // only reference.
        const int index = resolvePresetPalette(look, library);
        if (index < 0) {
            look.paletteIndex = -1;
            continue;
        }
        const Palette& palette = library.palettes[size_t(index)];
        if (inputs->palettes.indexOfId(palette.id) < 0) inputs->palettes.palettes.push_back(palette);
        look.paletteId = palette.id;
        look.paletteFilename.clear();
        look.paletteName.clear();
    }
    inputs->scale = exports.exportOptions.scale;
    inputs->blueNoise = std::move(blueNoise);
    const std::filesystem::path chosen(*path);
    const std::string folder = chosen.parent_path().string();
    // The worker captures the shared inputs and the path by value, and the completion callback
    // captures the file name and folder, so neither depends on this frame's locals.
    return BackgroundExport::start(
        exports, formatText("Exporting %s", chosen.filename().string().c_str()), 1,
        [inputs, target = *path](BackgroundExport::Progress& progress) {
            return buildAndWrite(*inputs, target, progress);
        },
        [written = chosen.filename().string(), folder](StatusLine& statusLine, WindowRequests&,
                                                       const BackgroundExport::Outcome& outcome) {
            if (!outcome.error.empty()) setStatus(statusLine, outcome.error, StatusKind::Error);
            else setStatusWithFolder(statusLine, formatText("Saved %s", written.c_str()), folder);
        });
}

}  // namespace LookSheetExport
