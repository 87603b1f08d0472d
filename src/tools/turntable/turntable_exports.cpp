/*
 * Writes turntable exports as a GIF, an APNG, or a PNG sheet with its JSON and engine sidecar.
 * `runExport` re-checks size limits, renders every frame through the caller's renderer, then hands
 * the frames to `writeAnimation` or `writeSheet`. Both writers free the frames once encoded,
 * before writing, and report the result on the status line. The dialog table and name helpers
 * supply titles, filters, default names and extensions for each kind.
 */
#include "tools/turntable/turntable_exports.h"

#include <algorithm>

#include "doc/document.h"
#include "app/state/status_prompts.h"
#include "app/view/model_view_rules.h"
#include "io/apng_encoder.h"
#include "io/engine_import.h"
#include "io/export_options.h"
#include "io/export_names.h"
#include "io/file_types.h"
#include "io/gif_encoder.h"
#include "io/grid_sheet.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "io/sprite_atlas.h"
#include "platform/text.h"

namespace TurntableExports {

namespace {

// Indexed by `int(kind)`, so its rows follow the order Gif, Apng, Sheet. Only the APNG row adds an
// extension when none is typed.
const Dialog dialogs[] = {
    {"Export Turntable GIF", "*.gif", "GIF Image", "", "_turntable.gif"},
    {"Export Turntable APNG", "*.apng *.png", "Animated PNG", ".apng", "_turntable.apng"},
    {"Export Turntable Sheet", "*.png", "PNG Image", "", "_turntable.png"},
};

// The views point into `frames` and stay valid only while those buffers are untouched.
std::vector<Image> viewsOf(std::vector<std::vector<uint8_t>>& frames, int width, int height) {
    std::vector<Image> views;
    views.reserve(frames.size());
    for (std::vector<uint8_t>& pixels : frames)
        views.push_back(Image{pixels.data(), width, height, 1, PixelFormat::Rgba8});
    return views;
}

WriteResult writeAnimation(TurntableExport kind, const TurntableSettings& settings, const FramePlan& plan,
                           const std::string& path, std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> bytes;
    {
        // The views live in an inner block, so they are gone before the frames they point into are
        // freed.
        const std::vector<Image> views = viewsOf(frames, plan.width, plan.height);
        bytes = kind == TurntableExport::Gif ? encodeGifAtFps(views, settings.turntableFps, 0, 1, {})
                                             : encodeApngAtFps(views, settings.turntableFps, 0, 1, {});
    }
    // Swapping with an empty vector releases the frame memory before the file is written.
    std::vector<std::vector<uint8_t>>().swap(frames);
    return bytes.empty() ? writeNotTried : writeFileAtomic(path, bytes);
}

WriteResult writeSheet(const Document& document, const ExportOptions& exportOptions, const TurntableSettings& settings,
                       const FramePlan& plan, const std::string& path, std::vector<std::vector<uint8_t>>& frames) {
    SpriteAtlas atlas;
    {
        const std::vector<Image> views = viewsOf(frames, plan.width, plan.height);
        // Columns are capped at the frame count, so a large column setting cannot leave an empty
        // row.
        atlas = Atlas::buildFrameSheet(views, std::min(settings.sheetColumns, plan.frames),
                                       defaultStem(document.filePath), frameNames(plan.frames),
                                       double(settings.turntableFps));
    }
    std::vector<std::vector<uint8_t>>().swap(frames);
    if (!atlas.sheet.image.data) return writeNotTried;
    const std::vector<uint8_t> png = encodePngRgba(atlas.sheet.image);
    // The sheet and its JSON change as a pair: a failure leaves the earlier pair.
    WriteResult written = png.empty() ? writeNotTried : Atlas::writeAtlasFiles(path, png, atlas);
    // The engine sidecar is written only after the PNG and JSON succeed, and its result becomes
    // the overall one.
    if (written)
        written = EngineImport::writeEngineSidecar(path, exportOptions.profile, EngineImport::TextureKind::SpriteSheet);
    return written;
}

}  // namespace

const Dialog& dialog(TurntableExport kind) { return dialogs[int(kind)]; }

FramePlan framePlan(const TurntableSettings& settings, const RetroPreviewSettings& preview, int viewWidth,
                    int viewHeight) {
    const ModelViewRules::Size size = TurntableRules::frameSize(settings, preview, viewWidth, viewHeight);
    return {size.width, size.height, settings.turntableFrames};
}

bool withinLimits(TurntableExport kind, const FramePlan& plan, int columns) {
    if (plan.width < 1 || plan.width > 16384 || plan.height < 1 || plan.height > 16384) return false;
    if (plan.frames < 1 || plan.frames > maxFrames) return false;
    const int64_t pixels = int64_t(plan.width) * plan.height;
    // The frame total is checked by division, so width × height × frames never has to be computed
    // and cannot overflow.
    if (pixels > maxPixels || maxPixels / pixels < plan.frames) return false;
    // A sheet must also fit as a grid with the given column count.
    return kind != TurntableExport::Sheet || GridSheet::gridSheetFits(plan.width, plan.height, plan.frames, columns);
}

const char* limitMessage(TurntableExport kind) {
    return kind == TurntableExport::Sheet
               ? "Turntable sheet is too large. Lower the size or the frame count, or add columns."
               : "Turntable is over 32 megapixels across all frames. Lower the size or the frame count.";
}

const char* failureMessage(TurntableExport kind) {
    switch (kind) {
        case TurntableExport::Gif: return "The turntable GIF could not be written.";
        case TurntableExport::Apng: return "The turntable APNG could not be written.";
        case TurntableExport::Sheet: break;
    }
    return "The turntable sheet could not be written.";
}

std::string fileNameOf(const std::string& path) {
    // The last separator of either kind ends the folder. A path without one is a bare file name
    // with an empty folder.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string defaultStem(const std::string& openFilePath) {
    // The open file's name without its image extension, sanitised, with "model" passed as the
    // fallback.
    return ExportNames::sanitizeFileName(ExportNames::stripImageExtension(fileNameOf(openFilePath)), "model");
}

std::string defaultFileName(const std::string& openFilePath, TurntableExport kind) {
    return defaultStem(openFilePath) + dialog(kind).nameSuffix;
}

std::string withDefaultExtension(const std::string& path, TurntableExport kind) {
    const std::string added = dialog(kind).addedExtension;
    // An extension is added only when the kind has one and the path has none. For an APNG, "spin"
    // becomes "spin.apng" but "spin.png" is kept.
    if (added.empty() || !lowerExtension(path).empty()) return path;
    return path + added;
}

std::vector<std::string> frameNames(int frames) {
    // Compass names only for exactly eight frames, where frame 0 is S and the rest go round
    // through E and N.
    if (frames != 8) return {};
    return {"S", "SE", "E", "NE", "N", "NW", "W", "SW"};
}

bool runExport(ExportRefs exports, TurntableExport kind, const TurntableSettings& settings, const FramePlan& plan,
               const std::string& path, const FrameRenderer& render) {
    StatusLine& status = exports.status;
    // The settings may have changed since the button was pressed: the limits
    // hold for what this job renders, not for what was checked then.
    if (!withinLimits(kind, plan, settings.sheetColumns)) {
        setStatus(status, limitMessage(kind), StatusKind::Warning);
        return false;
    }
    // The sheet's PNG never lands on the path its JSON takes.
    const std::string target = kind == TurntableExport::Sheet ? Atlas::atlasImagePath(path) : path;
    // With no renderer the frame list stays empty, which fails the count check below and reports
    // the write failure.
    std::vector<std::vector<uint8_t>> frames = render ? render(plan.width, plan.height, plan.frames)
                                                      : std::vector<std::vector<uint8_t>>();
    WriteResult written = writeNotTried;
    // Any frame count other than the plan's skips the writers and reports the failure text.
    if (int(frames.size()) == plan.frames)
        written = kind == TurntableExport::Sheet
                      ? writeSheet(exports.document, exports.exportOptions, settings, plan, target, frames)
                      : writeAnimation(kind, settings, plan, target, frames);
    if (!written) {
        setStatus(status, writeFailureText(written, failureMessage(kind)), StatusKind::Error);
        return false;
    }
    const std::string name = fileNameOf(target);
    setStatusWithFolder(status,
                        kind == TurntableExport::Sheet ? formatText("Saved %s and its JSON", name.c_str())
                                                       : formatText("Saved %s", name.c_str()),
                        folderOf(target));
    return true;
}

}  // namespace TurntableExports
