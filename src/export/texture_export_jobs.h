// The worker-thread halves of the single-texture export and Export All: each
// writes its files with writeTextureFile and reports through an Outcome.
// They read only their items, whose pixels are shared with the document and
// never written while shared.
#pragma once

#include <string>
#include <vector>

#include "core/image_records.h"
#include "export/export_job.h"
#include "export/texture_files.h"

namespace TextureExport {

// One file of an export job.
struct ExportItem {
    SharedImage image;  // shares the texture's pixel buffer
    std::string path;
    TextureWriteOptions options;
};

// One file: written 1, or 0 with writeTextureFile's text as the error.
BackgroundExport::Outcome runSingleTextureJob(const ExportItem& item, int scale, ExportFormat format,
                                              BackgroundExport::Progress& progress);

// Every item in order, stopping at a cancel. A failure does not stop the
// job; the first one (unless cancelled) is kept as file name, ": ", reason,
// or as the reason alone when it names the side file that failed. An item
// counts as written only with all its side files.
BackgroundExport::Outcome runExportAllJob(const std::vector<ExportItem>& items, int scale, ExportFormat format,
                                          BackgroundExport::Progress& progress);

}  // namespace TextureExport
