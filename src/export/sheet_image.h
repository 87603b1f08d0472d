// Compare and review sheets: one PNG whose rows each show a texture's source
// image on the left and its processed image on the right, on a dark
// background with a thin divider. When the sheet would leave the image
// limits, every drawn image is capped to a longest side (4096 down to 64),
// the same cap for the whole sheet. Runs on the export worker thread and
// reads only the rows' images.
#pragma once

#include <string>
#include <vector>

#include "core/image_records.h"
#include "export/export_job.h"
#include "platform/owned_image.h"

namespace SheetExport {

constexpr int Margin = 6;  // sides, top and below every row
constexpr int Gap = 8;     // between the two images; the divider sits in its middle
constexpr Color Background{18, 18, 18, 255};
constexpr Color DividerColor{90, 90, 90, 255};

// A row's images; both must be valid RGBA8 for the row to be drawn.
struct SheetRow {
    SharedImage source;
    SharedImage processed;
};

struct Size {
    int width = 0;
    int height = 0;
};

// The drawn size of a w x h image at scale s under cap c (0: none): s times
// the size, or, when the longer scaled side exceeds the cap, shrunk so it
// becomes the cap (each side at least 1).
Size drawnSize(int width, int height, int scale, int cap);

// The sheet's size under a cap, from the image sizes alone. Width 0 when no
// row qualifies or the sheet would leave the image limits.
Size sheetSize(const std::vector<SheetRow>& rows, int scale, int cap);

// The cap to use: 0 when the sheet fits uncapped, else the first of 4096 ..
// 64 that fits; -1 when none does.
int chooseCap(const std::vector<SheetRow>& rows, int scale);

// The sheet, or an empty image when none can be made (no row, a scale other
// than 1, 2, 4 or 8, no cap fits, memory runs out).
OwnedImage buildSheetImage(const std::vector<SheetRow>& rows, int scale);

// The job: builds, encodes as RGBA PNG and writes the sheet. An empty sheet
// gives `tooLargeText`, a failed encode or write `writeErrorText`; a cancel
// writes nothing and reports nothing.
BackgroundExport::Outcome runSheetJob(const std::vector<SheetRow>& rows, int scale, const std::string& path,
                                      const std::string& tooLargeText, const std::string& writeErrorText,
                                      BackgroundExport::Progress& progress);

}  // namespace SheetExport
