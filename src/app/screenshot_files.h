// Saving an F12 screenshot: the window's pixels as the next numbered PNG of
// the screenshots folder (Screenshot::nextPath), never over an older file,
// and the status text for a save that failed. User-interface thread only.
#pragma once

#include <filesystem>
#include <string>

#include "io/written_file.h"
#include "platform/image.h"

namespace ScreenshotFiles {

// Creates `folder` when missing and writes `pixels` (8-bit RGBA) there as a
// PNG; a name that another writer takes meanwhile passes to the next number.
// Logged either way ("Screenshot taken successfully" with the path). The
// file written, or an empty path with the cause.
WrittenFile save(const std::filesystem::path& folder, const Image& pixels);

// The status text for a save that failed: a full disk, else "Could not save
// the screenshot in FOLDER. Check that the folder can be written."
std::string failureText(const WrittenFile& saved, const std::filesystem::path& folder);

}  // namespace ScreenshotFiles
