// F12 screenshots: numbered files "screenshotNNN.png" in one folder, each
// one past the highest number already there, so none is ever overwritten.
#pragma once

#include <filesystem>
#include <string>

namespace Screenshot {

// The path of the next screenshot in `folder`: number = highest existing
// "screenshot<digits>.png" + 1 (0 when none), at least three digits.
std::filesystem::path nextPath(const std::filesystem::path& folder);

// Reads the current framebuffer (width x height) and writes it as a PNG at
// nextPath(folder), never replacing a file. The path written, or empty with
// a warning in the trace log.
std::filesystem::path capture(const std::filesystem::path& folder, int width, int height);

}  // namespace Screenshot
