/*
 * Lays a texture's source and processed images side by side, one row per texture, on one sheet
 * image, and writes the sheet as a PNG from the export worker. chooseCap first measures the sheet
 * from the image sizes alone through sheetSize and drawnSize, which allocates no pixels.
 * buildSheetImage then draws every qualifying row at the chosen cap and checks the running size
 * again against the image limits. runSheetJob is the only caller shown that encodes and writes the
 * sheet, and it counts its one step in the shared progress.
 */
#include "export/sheet_image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/image_resize.h"
#include "export/texture_files.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "platform/image_draw.h"
#include "platform/image_limits.h"

namespace SheetExport {

namespace {

// Longest sides tried in order after the uncapped size fails, so chooseCap returns the largest one
// that fits.
constexpr int caps[] = {4096, 2048, 1024, 512, 256, 128, 64};

bool rowQualifies(const SheetRow& row) {
    return isValidRgba8(row.source.image) && isValidRgba8(row.processed.image);
}

// One image at its drawn size; empty when it cannot be made.
OwnedImage drawnImage(const Image& image, int scale, int cap) {
    // When the cap does not shrink the image, the integer upscale is used, so the pixels match a
    // plain texture export at that scale; otherwise the source is resized in one nearest-neighbour
    // step straight to the capped size.
    const Size size = drawnSize(image.width, image.height, scale, cap);
    if (size.width == image.width * scale && size.height == image.height * scale)
        return TextureExport::scaleForExport(image, scale);
    return OwnedImage(nearestResizedCopy(image, size.width, size.height));
}

}  // namespace

Size drawnSize(int width, int height, int scale, int cap) {
    // Held in 64 bits so scale times side cannot overflow. Example: 100 x 50 at scale 2 under cap
    // 128 gives longer 200, so w = 2*100*128/200 = 128 and h = 64.
    const int64_t longer = int64_t(scale) * std::max(width, height);
    if (cap <= 0 || cap >= longer) return {width * scale, height * scale};
    const int64_t w = int64_t(scale) * width * cap / longer;
    const int64_t h = int64_t(scale) * height * cap / longer;
    // A very thin image could round to 0 on its short side; it is kept at 1 pixel.
    return {int(std::max<int64_t>(1, w)), int(std::max<int64_t>(1, h))};
}

Size sheetSize(const std::vector<SheetRow>& rows, int scale, int cap) {
    int64_t width = 0;
    // The top margin; each row then adds its height plus the margin below it.
    int64_t height = Margin;
    bool any = false;
    for (const SheetRow& row : rows) {
        if (!rowQualifies(row)) continue;
        const Size a = drawnSize(row.source.image.width, row.source.image.height, scale, cap);
        const Size b = drawnSize(row.processed.image.width, row.processed.image.height, scale, cap);
        // The widest row sets the sheet width: left and right margins, the gap, and both images.
        // Two images 128 wide give 12 + 8 + 256 = 276.
        width = std::max<int64_t>(width, 2 * Margin + Gap + int64_t(a.width) + b.width);
        height += std::max(a.height, b.height) + Margin;
        any = true;
    }
    // The size is checked only once, after all rows; an empty Size is the failure that chooseCap
    // looks for.
    if (!any || !ImageLimits::fits(width, height)) return {};
    return {int(width), int(height)};
}

int chooseCap(const std::vector<SheetRow>& rows, int scale) {
    // Cap 0 means the images are drawn at full scale.
    if (sheetSize(rows, scale, 0).width > 0) return 0;
    for (int cap : caps)
        if (sheetSize(rows, scale, cap).width > 0) return cap;
    return -1;
}

OwnedImage buildSheetImage(const std::vector<SheetRow>& rows, int scale) {
    if (rows.empty() || !isValidExportScale(scale)) return {};
    const int cap = chooseCap(rows, scale);
    if (cap < 0) return {};

    struct DrawnRow {
        OwnedImage source;
        OwnedImage processed;
    };
    std::vector<DrawnRow> drawn;
    int64_t width = 0;
    int64_t height = Margin;
    for (const SheetRow& row : rows) {
        if (!rowQualifies(row)) continue;
        // Rows are measured from the images actually made, not from drawnSize, so a row whose
        // drawing failed adds neither width nor height.
        DrawnRow made{drawnImage(row.source.image, scale, cap), drawnImage(row.processed.image, scale, cap)};
        if (made.source.empty() || made.processed.empty()) continue;
        width = std::max<int64_t>(width, 2 * Margin + Gap + int64_t(made.source.width()) + made.processed.width());
        height += std::max(made.source.height(), made.processed.height()) + Margin;
        if (!ImageLimits::fits(width, height)) return {};
        drawn.push_back(std::move(made));
    }
    if (drawn.empty()) return {};

    // A failed allocation returns the empty image, the same result as a sheet that does not fit.
    OwnedImage sheet(allocImage(int(width), int(height)));
    if (sheet.empty()) return {};
    ImageDraw::fillRect(sheet.image, 0, 0, sheet.width(), sheet.height(), Background);
    int y = Margin;
    for (const DrawnRow& row : drawn) {
        const int rowHeight = std::max(row.source.height(), row.processed.height());
        // The shorter image of a row is centred vertically in it; odd leftovers round toward the
        // top.
        ImageDraw::drawImage(sheet.image, row.source.image, Margin, y + (rowHeight - row.source.height()) / 2);
        ImageDraw::drawImage(sheet.image, row.processed.image, row.source.width() + Margin + Gap,
                             y + (rowHeight - row.processed.height()) / 2);
        // A one-pixel line halfway into the gap after this row's source image, so its position can
        // change from row to row.
        ImageDraw::fillRect(sheet.image, row.source.width() + Margin + Gap / 2, y, 1, rowHeight, DividerColor);
        y += rowHeight + Margin;
    }
    return sheet;
}

BackgroundExport::Outcome runSheetJob(const std::vector<SheetRow>& rows, int scale, const std::string& path,
                                      const std::string& tooLargeText, const std::string& writeErrorText,
                                      BackgroundExport::Progress& progress) {
    BackgroundExport::Outcome outcome;
    std::vector<uint8_t> bytes;
    {
        OwnedImage sheet = buildSheetImage(rows, scale);
        if (sheet.empty()) outcome.error = tooLargeText;
        else bytes = encodePngRgba(sheet.image);
    }
    // A cancel skips the write but keeps an error from the build step.
    if (outcome.error.empty() && !progress.cancel.load()) {
        if (bytes.empty()) outcome.error = writeErrorText;
        else if (const WriteResult written = writeFileAtomic(path, bytes); !written)
            outcome.error = writeFailureOr(written, writeErrorText);
        else outcome.written = 1;
    }
    // Counted on every path, so the one step of progress always completes.
    progress.done.fetch_add(1);
    return outcome;
}

}  // namespace SheetExport
