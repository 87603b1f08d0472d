// F12 screenshots: numbered files "screenshotNNN.png" in one folder, each
// one past the highest number already there, so none is ever overwritten.
#pragma once

#include <filesystem>
#include <string>

#include "platform/owned_image.h"

namespace Screenshot {

// The path of the next screenshot in `folder`: number = highest existing
// "screenshot<digits>.png" + 1 (0 when none), at least three digits.
std::filesystem::path nextPath(const std::filesystem::path& folder);

// The current framebuffer (width x height) as an opaque 8-bit RGBA image,
// top row first; empty for a size without pixels. Saving it is the caller's
// (app/screenshot_files.h), where a failed write can be reported.
OwnedImage read(int width, int height);

}  // namespace Screenshot
