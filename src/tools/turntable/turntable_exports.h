// The turntable's three exports without the window: the frame size and
// count an export uses, its limits, file names and dialog, and the job body
// that renders, encodes and writes. The renderer is handed in, so the body
// runs in tests without a GPU.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/state/export_refs.h"
#include "core/retro_preview_settings.h"
#include "tools/turntable/turntable_settings.h"

enum class TurntableExport { Gif, Apng, Sheet };

namespace TurntableExports {

constexpr int maxFrames = 120;
constexpr int64_t maxPixels = 33554432;  // all frames together

struct Dialog {
    const char* title;
    const char* patterns;  // space-separated
    const char* description;
    const char* addedExtension;  // added to a chosen path without one; "" none
    const char* nameSuffix;      // after the stem in the suggested name
};
const Dialog& dialog(TurntableExport kind);

// What an export renders: the frame size and the frame count.
struct FramePlan {
    int width = 0;
    int height = 0;
    int frames = 0;
};
// From the settings as they are now: the low-resolution size of the 3D
// view while that is on, else the window's width and height.
FramePlan framePlan(const TurntableSettings& settings, const RetroPreviewSettings& preview, int viewWidth,
                    int viewHeight);

// Sides 1..16384, 1..120 frames and at most 32 Mi pixels in all; the sheet
// also fits its grid of `columns`.
bool withinLimits(TurntableExport kind, const FramePlan& plan, int columns);
// The warning shown when the limits fail (English).
const char* limitMessage(TurntableExport kind);
// The error shown when rendering, encoding or writing fails (English).
const char* failureMessage(TurntableExport kind);

// The open file's name without folder and image extension, made safe
// ("model" when nothing is left); a model's own extension stays.
std::string defaultStem(const std::string& openFilePath);
std::string defaultFileName(const std::string& openFilePath, TurntableExport kind);
// The chosen path, with the kind's extension added when it has none.
std::string withDefaultExtension(const std::string& path, TurntableExport kind);
// The part after the last slash or backslash.
std::string fileNameOf(const std::string& path);
// The folder part (empty without one).
std::string folderOf(const std::string& path);

// The sheet's frame names: compass points for 8 frames, else none.
std::vector<std::string> frameNames(int frames);

// Renders `frames` RGBA8 pictures of width x height, rows from the top; a
// short list means rendering failed.
using FrameRenderer = std::function<std::vector<std::vector<uint8_t>>(int width, int height, int frames)>;

// The job body: checks the plan the job actually uses against the limits
// (a warning and nothing rendered when it fails), renders, encodes and
// writes `path` (for the sheet also its JSON, the two as one pair, and then
// its engine file), and reports
// on the status line. The sheet is named after the document's file and gets
// the engine file of the export options' profile. True when everything was
// written.
bool runExport(ExportRefs exports, TurntableExport kind, const TurntableSettings& settings, const FramePlan& plan,
               const std::string& path, const FrameRenderer& render);

}  // namespace TurntableExports
