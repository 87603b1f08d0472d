// Images of about one size laid out row after row in equal cells of one RGBA
// sheet (animation frames, turntable views). Safe on any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "platform/owned_image.h"

namespace GridSheet {

// Whether `count` cells of cellW x cellH in `columns` columns (clamped to
// 1..count) stay within 16384 pixels a side and 64 Mi pixels.
bool gridSheetFits(int cellW, int cellH, int64_t count, int columns);

// The sheet, cells as large as the largest image (width and height taken
// separately), each image centred in its cell; images without pixels leave
// their cell transparent. An empty image when nothing fits or memory runs out.
OwnedImage composeGridSheet(const std::vector<Image>& images, int columns);

}  // namespace GridSheet
