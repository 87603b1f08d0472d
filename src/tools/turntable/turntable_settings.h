// What the Turntable window and its direction-sheet section keep between
// frames, in the window's own record: they last for the program's run and
// are stored in no file.
#pragma once

#include <cstdint>
#include <vector>

#include "app/view/model_view_rules.h"
#include "core/retro_preview_settings.h"

struct TurntableSettings {
    int turntableFrames = 18;  // 8..48 frames around one turn
    int turntableFps = 12;     // 6..24
    int sheetColumns = 6;      // 2..8
    int turntableWidth = 640;  // 16..16384
    int turntableHeight = 480;
    bool includeGrid = false;
    bool transparentBackground = true;
};

// The direction-sheet section's choices (a job copies them when it starts).
struct DirectionSheetSection {
    int sheetDirectionsIndex = 2;  // into 1, 4, 8, 16, 36 directions
    float sheetElevation = 30.0f;  // degrees, 0..89
    bool sheetOrthographic = true;
    int sheetCellSize = 128;     // 16..1024, square cells
    int sheetFramesPerClip = 8;  // 1..64
    std::vector<uint8_t> sheetClipSelected;  // one flag a clip of the open model
    int32_t sheetClipsGeneration = -1;       // generation the flags were filled for
};

namespace TurntableRules {

// Width and height each held to 16..16384.
void clampSize(TurntableSettings& settings);

// The size of every turntable frame: the low-resolution render of the 3D
// view while that is on, else the window's width and height.
ModelViewRules::Size frameSize(const TurntableSettings& settings, const RetroPreviewSettings& preview, int viewWidth,
                               int viewHeight);

}  // namespace TurntableRules
