/*
 * Runs the worker-thread side of texture export: either one file, or a list of files in order.
 * Both pass the shared cancel flag into writeTextureFile, count successes in an Outcome and
 * advance progress.done once per item they attempt.
 */
#include "export/texture_export_jobs.h"

namespace TextureExport {

BackgroundExport::Outcome runSingleTextureJob(const ExportItem& item, int scale, ExportFormat format,
                                              BackgroundExport::Progress& progress) {
    BackgroundExport::Outcome outcome;
    std::string error;
    // The cancel flag is passed down, so a cancel during encoding stops this file before anything
    // is written.
    if (writeTextureFile(item.image.image, item.path, scale, format, item.options, &error, &progress.cancel))
        outcome.written = 1;
    else
        outcome.error = error;
    progress.done.fetch_add(1);
    return outcome;
}

BackgroundExport::Outcome runExportAllJob(const std::vector<ExportItem>& items, int scale, ExportFormat format,
                                          BackgroundExport::Progress& progress) {
    BackgroundExport::Outcome outcome;
    for (const ExportItem& item : items) {
        // Checked before each item, so items not attempted are counted neither as written nor as
        // done.
        if (progress.cancel.load()) break;
        std::string error;
        // A texture counts only with all its files; the message of a side
        // file that failed names that file, any other names the texture.
        if (const WriteResult written =
                writeTextureFile(item.image.image, item.path, scale, format, item.options, &error, &progress.cancel))
            ++outcome.written;
        else if (outcome.error.empty() && !progress.cancel.load())
            outcome.error = written.file.empty() ? fileNameOf(item.path) + ": " + error : error;
        progress.done.fetch_add(1);
    }
    return outcome;
}

}  // namespace TextureExport
