// The layout and JSON of a direction sheet: the open model rendered from a
// number of directions around it, one cell per direction and frame of each
// chosen clip. Pure: no GPU, files or windows; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DirectionSheetSettings {
    int directions = 8;       // the window offers 1, 4, 8, 16 and 36
    float elevation = 30.0f;  // camera height, degrees
    bool orthographic = true;
    int cellSize = 128;       // side of each square cell, pixels
    int framesPerClip = 8;
};

// One chosen clip, in the rig's order; clipIndex -1 is the rest pose.
struct SheetClip {
    int clipIndex = -1;
    std::string name;       // empty for the rest pose
    float duration = 0.0f;  // seconds; 0 for the rest pose
};

struct SheetCell {
    int x = 0, y = 0;  // top-left pixel in the sheet
    int direction = 0;
    int clip = 0;      // position in the clip list
    int frame = 0;
    float time = 0.0f;           // seconds into the clip
    float frameDuration = 0.0f;  // seconds one frame lasts
};

struct DirectionSheetPlan {
    int width = 0, height = 0;
    int cellSize = 0;
    std::vector<SheetCell> cells;  // clip by clip, frame by frame, direction by direction
};

namespace DirectionSheetLayout {
constexpr int64_t maxSide = 16384;
constexpr int64_t maxPixels = 67108864;
constexpr int64_t maxCells = 16384;
}  // namespace DirectionSheetLayout

// Columns are the frames of a clip; rows the directions of the first clip,
// then of the second, and so on. The rest pose has one frame. False with the
// translated reason in `error` (when given) when there is nothing to lay out
// or the sheet is over 16384 a side, 64 Mi pixels or 16384 cells; the plan
// is then empty.
bool planDirectionSheet(const DirectionSheetSettings& settings, const std::vector<SheetClip>& clips,
                        DirectionSheetPlan& plan, std::string* error);

// The compass name of direction d of n (S, SE, E, ... for 1, 2, 4, 8 and
// 16 directions), else its angle in whole degrees; "" when n < 1.
std::string directionName(int direction, int directions);

// The sheet's JSON: keys in byte order, two-space indent, no line end after
// the last brace. `imageName` is the PNG's file name without folder.
std::string writeDirectionSheetJson(const DirectionSheetSettings& settings, const std::vector<SheetClip>& clips,
                                    const DirectionSheetPlan& plan, const std::string& imageName);
