// The JSON description of an animation's sprite sheet, in the hash layout
// sprite tools read: one "frames" member per frame in order, then "meta".
#pragma once

#include <string>

struct AnimationExportJob;

// Keys in the order written, one blank of indent per level, no line break at
// the end. Each frame lasts its delay, else 1000 / fps rounded (fps >= 1),
// else 0. Frame keys are the job's stem, a blank, the zero-padded index and
// ".png".
std::string writeSheetJson(const AnimationExportJob& job, int cellWidth, int cellHeight, int sheetWidth,
                           int sheetHeight, const std::string& imageName);
