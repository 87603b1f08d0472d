/*
 * Builds the sheet's JSON: each frame gets its cell rectangle in a row-major grid, full-cell
 * source sizes and a duration, keyed by a padded file name, followed by a fixed meta block.
 */
#include "anim/sheet_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "anim/animated_export.h"
#include "anim/animation_file_names.h"

namespace {

// A delay for this index comes first; otherwise 25 fps gives 1000 / 25 = 40 ms, and an fps below 1
// gives 0.
int frameDuration(const AnimationExportJob& job, size_t index) {
    if (index < job.delaysMs.size()) return job.delaysMs[index];
    if (job.fps >= 1) return int(std::lround(1000.0 / double(job.fps)));
    return 0;
}

}  // namespace

std::string writeSheetJson(const AnimationExportJob& job, int cellWidth, int cellHeight, int sheetWidth,
                           int sheetHeight, const std::string& imageName) {
    using Json = nlohmann::ordered_json;
    const int count = int(job.frames.size());
    // Columns stay between 1 and the frame count: asking for 8 with 3 frames gives 3.
    const int columns = std::clamp(job.sheetColumns, 1, std::max(1, count));
    const int digits = decimalDigits(count - 1);

    Json frames = Json::object();
    for (int i = 0; i < count; ++i) {
        char number[32];
        // Zero-padded to `digits` characters, so index 3 with two digits becomes "03".
        std::snprintf(number, sizeof number, "%0*d", digits, i);
        Json entry;
        // Row-major placement: with 4 columns, frame 5 sits at column 1, row 1.
        entry["frame"] = {{"x", (i % columns) * cellWidth}, {"y", (i / columns) * cellHeight},
                          {"w", cellWidth}, {"h", cellHeight}};
        entry["rotated"] = false;
        entry["trimmed"] = false;
        entry["spriteSourceSize"] = {{"x", 0}, {"y", 0}, {"w", cellWidth}, {"h", cellHeight}};
        entry["sourceSize"] = {{"w", cellWidth}, {"h", cellHeight}};
        entry["duration"] = frameDuration(job, size_t(i));
        // ordered_json keeps keys in insertion order, so the frames stay in index order.
        frames[job.stem + " " + number + ".png"] = std::move(entry);
    }

    Json meta;
    meta["app"] = "Quorvel Mosaicor";
    meta["version"] = QUORVEL_VERSION;
    meta["image"] = imageName;
    meta["format"] = "RGBA8888";
    meta["size"] = {{"w", sheetWidth}, {"h", sheetHeight}};
    meta["scale"] = "1";
    meta["frameTags"] = Json::array();
    meta["layers"] = Json::array();
    meta["slices"] = Json::array();

    Json document;
    document["frames"] = std::move(frames);
    document["meta"] = std::move(meta);
    // A name that is not valid UTF-8 is written with replacement characters
    // rather than failing the whole export.
    return document.dump(1, ' ', false, Json::error_handler_t::replace);
}
