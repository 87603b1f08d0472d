/*
 * Encodes the window pixels as PNG, creates the folder if needed, and writes a new file under the
 * name Screenshot::nextPath proposes. A write that fails because the name was taken is retried
 * under a fresh name.
 */
#include "app/screenshot_files.h"

#include <system_error>
#include <vector>

#include "gpu/screenshot.h"
#include "io/png_encoder.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace ScreenshotFiles {

WrittenFile save(const std::filesystem::path& folder, const Image& pixels) {
    // Starts as not tried, so an encoding failure returns an empty path with that result.
    WrittenFile saved{{}, writeNotTried};
    const std::vector<uint8_t> png = encodePngRgba(pixels);
    if (png.empty()) {
        TraceLog::warning("SYSTEM: Could not encode the screenshot");
        return saved;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) saved.result = writeFailedWith(error.value());
    // A name taken since nextPath looked is never replaced: the next number is tried.
    for (int attempt = 0; !error && attempt < 16; ++attempt) {
        const std::filesystem::path path = Screenshot::nextPath(folder);
        saved.result = writeNewFileAtomic(path, png);
        if (saved.result) {
            saved.path = pathToUtf8(path);
            TraceLog::info("SYSTEM: [%s] Screenshot taken successfully", path.c_str());
            return saved;
        }
        // A retry helps only when the name now exists. A full disk, a failure that left no file
        // there, an error from the check, or 16 attempts ends the loop.
        if (saved.result.failure == WriteFailure::DiskFull || !std::filesystem::exists(path, error)) break;
    }
    TraceLog::warning("SYSTEM: Could not save a screenshot in %s", folder.c_str());
    return saved;
}

std::string failureText(const WrittenFile& saved, const std::filesystem::path& folder) {
    return writeFailureOr(saved.result,
                          formatText("Could not save the screenshot in %s. Check that the folder can be written.",
                                     pathToUtf8(folder).c_str()));
}

}  // namespace ScreenshotFiles
